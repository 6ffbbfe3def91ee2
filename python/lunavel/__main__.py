"""python3 -m lunavel corpus ...: see lunavel.corpus."""

import sys


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if not argv or argv[0] in ("-h", "--help") or argv[0] != "corpus":
        print("usage: python3 -m lunavel corpus INPUTS... --out DIR [options]   (corpus --help lists them)",
              file=sys.stderr if argv and argv[0] not in ("-h", "--help") else sys.stdout)
        return 0 if argv and argv[0] in ("-h", "--help") else 2
    from .corpus import main as corpus_main

    return corpus_main(argv[1:])


if __name__ == "__main__":
    sys.exit(main())
