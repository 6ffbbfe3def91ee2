"""lunavel.tune: the tuner of lunavel-replay --tune, from Python."""


def tune(captures, still=None, delay=0, budget=4000, **options):
    raise NotImplementedError("tune is not built yet")
