# shellcheck shell=bash
# scripts/apt-install.sh: sourced by the test scripts, which install with
# apt-get the Debian packages a fresh machine lacks (through sudo when not
# run as root).
#
#   installed PACKAGE        true when dpkg has PACKAGE installed
#   apt_install PACKAGE...   installs those of them not installed yet;
#                            apt-get update runs before the first install only

apt_sudo=()
[ "$(id -u)" -eq 0 ] || apt_sudo=(sudo)
apt_updated=0

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

apt_install() {
    local pkg missing=()
    for pkg in "$@"; do installed "$pkg" || missing+=("$pkg"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ ${#apt_sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
        echo "missing ${missing[*]}, and sudo is not there: install them as root" >&2
        exit 1
    fi
    echo "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ $apt_updated -eq 0 ]; then
        "${apt_sudo[@]}" apt-get update -qq
        apt_updated=1
    fi
    "${apt_sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
