# Shared by the project's scripts: where things are, which Debian packages each step needs,
# and the build steps.

PLEMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache mold
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
    libqt6sql6-sqlite libqt6sql6-psql
    libpugixml-dev zlib1g-dev libsqlite3-dev libssl-dev libzip-dev
    liborcus-dev libixion-dev libboost-dev libfreexl-dev libx11-dev
    libcurl4-openssl-dev libgmime-3.0-dev libsecret-1-dev
)
RUN_PACKAGES=(xvfb xauth fonts-dejavu-core fonts-liberation2 libqt6svg6 adwaita-icon-theme)
TEST_PACKAGES=(git clang-format googletest libgtest-dev libgmock-dev fonts-dejavu-core
    fonts-liberation2 postgresql-15 python3 openssl poppler-utils python3-openpyxl python3-xlwt
    libreoffice-writer-nogui cups printer-driver-cups-pdf
    dovecot-imapd dovecot-pop3d python3-aiosmtpd python3-cryptography clang libclang-rt-14-dev
    dbus-daemon gnome-keyring python3-pyatspi at-spi2-core xvfb)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# scripts/package: Debian's packaging tools and the checks of the desktop files.
PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream librsvg2-bin)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages that are missing; a quick no-op when all are present.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# Configures (once) and builds a preset of CMakePresets.json; more arguments go to the
# build, such as "--target plemo".
build_preset() {
    local preset="$1"
    shift
    cd "$PLEMO_ROOT"
    if [ ! -f "build/$preset/build.ninja" ]; then
        cmake --preset "$preset"
    fi
    cmake --build --preset "$preset" "$@"
}

# Phases of a script, timed: "phase NAME" ends the phase before it and starts the next;
# phase_report prints each phase's seconds and the total since the script started.
PLEMO_PHASES=()
PLEMO_PHASE_NAME=
phase() {
    phase_end
    PLEMO_PHASE_NAME="$1"
    PLEMO_PHASE_START=$SECONDS
    echo "== $1"
}
phase_end() {
    [ -z "$PLEMO_PHASE_NAME" ] && return 0
    PLEMO_PHASES+=("$(printf '%-44s %6d s' "$PLEMO_PHASE_NAME" $((SECONDS - PLEMO_PHASE_START)))")
    PLEMO_PHASE_NAME=
}
phase_report() {
    phase_end
    echo "== Time per phase"
    printf '%s\n' "${PLEMO_PHASES[@]}"
    printf '%-44s %6d s\n' "total" "$SECONDS"
}
