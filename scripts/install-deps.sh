#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quiet and quick
# when everything is present: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # the faster linker the build takes when present
  mold
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # kernel
  zlib1g-dev libminizip-dev libfontconfig-dev libxml2-dev libsqlite3-dev
  # kernel imaging codecs
  libjpeg-dev libpng-dev libtiff-dev
  # HTTP of the data sources
  libcurl4-openssl-dev
  # engine
  libtbb-dev
  # oracles used by tests only
  proj-bin geographiclib-tools qhull-bin sqlite3
  # the desktop's own report of the user folders (documents), the oracle of the shell-folder tests
  xdg-user-dirs
  # projections and canonical XML of the condition model tests (run with /usr/bin/python3)
  python3-pyproj python3-lxml
  # graph oracle of the route search tests
  python3-networkx
  # rasterisation and plane-geometry oracles of the mesh geometry tests
  gdal-bin python3-shapely
  # schema-free well-formedness check of written legend files
  libxml2-utils
  # localedef sources and character maps: the decimal-comma locale of the formatting and parsing tests
  locales
  # Boost.Geometry (header-only) as the oracle of the polygon tests and benchmark
  libboost-dev
  gzip zip unzip
  # PDF rasteriser of the printed-chart tests
  poppler-utils
  # image oracles of the imaging tests
  imagemagick icoutils libtiff-tools netpbm libjpeg-turbo-progs pngcheck
  # loopback HTTP(S) servers and references of the data-source tests
  python3 openssl curl
  # benchmark reference only (never linked into a deliverable)
  libproj-dev
  libgif-dev
  # GUIDs of the calculation's files; palette PNG tiles of the forecast tests
  uuid-dev python3-pil
  # Shapefile fixtures and dumps of the Shapefile layer tests
  shapelib
  # GDAL's Python reader of the KML documents' tests (ogr2ogr and ogrinfo come with gdal-bin)
  python3-gdal
  # UI library: toolkit, drawing, the font roles' faces, and the X server of the GUI tests
  libwxgtk3.2-dev libcairo2-dev libpango1.0-dev fonts-noto-cjk fonts-noto-core xvfb xauth
  # the toolkit library's own labels (stock buttons) in the program's language
  wx3.2-i18n
  # the 3-D view: OpenGL headers and Mesa's software renderer for the tests
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # movie output (H.264 in MP4, WMV in ASF); ffmpeg brings ffprobe, the movie tests' oracle
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  # video capture (capture devices, generated test sources) and playback
  libavdevice-dev libavfilter-dev
  # key presses on the GUI program's boxes and its window state, from outside
  xdotool x11-utils
  # what a field of the GUI program holds, copied out of it
  xclip
  # the window manager of the GUI walks through the whole program
  openbox
  # the desktop's opener the program hands web links to; without a desktop it runs the browser itself
  xdg-utils
  # the menu walk reads menus and dialogs through the accessibility bus on a session bus of its own
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
)

# One query for all of them (a query per package took seconds): the
# packages dpkg knows, with their state; a package it does not know is missing.
declare -A installed=()
while read -r name state; do
  [ "$state" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
