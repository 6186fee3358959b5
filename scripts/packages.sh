# Sourced by the other scripts: the Debian packages that building, testing and the demo need.
# A script that needs more passes them to install_missing_packages.

packages=(
  binutils-x86-64-linux-gnu
  binutils-riscv64-linux-gnu
  clang-format
  cmake
  g++
  libgmock-dev
  libgtest-dev
  libncurses-dev
  make
  ninja-build
  python3
  unicode-data
  universal-ctags
)

install_missing_packages() {
  local package missing=() as_root=()
  for package in "${packages[@]}" "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  echo "Installing the Debian packages: ${missing[*]}"
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq -y --no-install-recommends "${missing[@]}"
}
