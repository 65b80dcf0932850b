#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with. Checks first, so a
# machine that already has everything spends about a second here; apt-get update runs only when
# something must be installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config binutils python3 openssl
    libgtest-dev libgmock-dev libbenchmark-dev
    libicu-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libpcre2-dev libffi-dev
    libssl-dev libssl3 libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev liblcms2-dev
    libx11-dev libxrandr-dev libxext-dev libxtst-dev xvfb x11-utils xauth fonts-dejavu-core fonts-liberation2 unicode-data
    libxcursor-dev  # cursors made from images are drawn in colour with alpha (ARGB cursors)
    libxfixes-dev  # the cursor tests read the pixels of the cursor the server shows
    fonts-kacst-one  # the font tests need a face without Latin letters (an Arabic one)
    tcl8.6  # bench/compare_scripts.py runs the Tcl reference programs
    zip unzip bsdiff  # the payload archive and patch tests compare with these
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    libcups2-dev  # the printer list and print jobs (CUPS is opened at run time)
    poppler-utils  # the printing tests read the PDFs they print with pdftotext
    xclip  # the clipboard tests read and set the X selections from another program
    xdotool  # the drag tests press, move and release the pointer on a display from another program
    libwebkit2gtk-4.1-dev  # the browser layer opens the runtime by name; its headers build it, its tests run it
    libgtk-3-dev  # the desktop services open GTK 3 by name; its headers (gtk+-3.0, gtk+-unix-print-3.0) build them
    librsvg2-common  # the dialogs' icons are SVG: without the loader the toolkit warns on every dialog
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt run (the other command started beside this one, an unattended upgrade) may hold the
# package locks; both steps wait up to lock_wait seconds for them rather than fail. apt-get install
# waits for dpkg's lock itself; apt-get update does not wait for the lock of the package lists, so
# it is tried again while that lock is what stops it.
lock_wait=600
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((waited = 0; ; waited += 5)); do
    if apt-get update -qq 2>"$log"; then
        break
    fi
    if ((waited >= lock_wait)) || ! grep -q "Could not get lock" "$log"; then
        cat "$log" >&2
        exit 1
    fi
    sleep 5
done
cat "$log" >&2
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}"
