# Shared helpers for the scripts: sourced, not run.

# lunavel_apt_install PACKAGE...: installs the Debian packages that are missing (as root, or through sudo).
lunavel_apt_install() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "installing: ${missing[*]}"
    # One apt at a time, when several builds install at once.
    local lock="flock ${TMPDIR:-/tmp}/lunavel-apt.lock"
    if [ -z "${LUNAVEL_APT_UPDATED:-}" ]; then
        $sudo $lock apt-get update -qq
        export LUNAVEL_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo $lock apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# lunavel_comma_locale: makes de_DE.UTF-8 available, a locale whose decimal mark is a comma, for the
# recorder's test that its numbers do not follow the locale (the test skips without one).
lunavel_comma_locale() {
    lunavel_apt_install locales
    if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        return 0
    fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not generate de_DE.UTF-8"
}

lunavel_jobs() {
    nproc 2>/dev/null || echo 2
}

LUNAVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LUNAVEL_ROOT
