#!/usr/bin/env bash
# Installs every Debian 12 package the build, the application, the tests and the benchmarks need.
# Works as root or through sudo; packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-charts-dev
  qt6-tools-dev qt6-l10n-tools libqt6svg6-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel  # the file dialog Qt draws where the desktop offers none lists folders with it
  qml6-module-qtquick-shapes qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtcharts qml6-module-qt-labs-platform qml6-module-qtcore qml6-module-qttest
  qt6-qpa-plugins libqt6opengl6-dev
  qcoro-qt6-dev libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libmd4c-dev libmd4c-html0-dev libxkbcommon-dev
  fonts-material-design-icons-iconfont fonts-dejavu-core python3-fonttools
  libbenchmark-dev
  clang libclang-rt-dev openssl clang-format
  xvfb xauth x11-utils imagemagick strace
  appstream desktop-file-utils qt6-gtk-platformtheme
  dbus at-spi2-core python3-pyatspi xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build dependencies are installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
