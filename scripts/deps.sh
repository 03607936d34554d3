# Sourced by test.sh and run.sh: installs the Debian packages the build and the tests need,
# when any is missing, and says which.
SHEETCUT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libxml2-dev libcurl4-openssl-dev libcairo2-dev libpango1.0-dev uuid-dev zlib1g-dev
  googletest libgtest-dev
  ghostscript fonts-noto-cjk fonts-dejavu-core poppler-utils hp2xx qt6-translations-l10n
  python3 python3-ezdxf vsftpd python3-pyftpdlib openssl acl btrfs-progs xfsprogs e2fsprogs mount
  librecad-data assimp-testmodels
  libcups2-dev cups-client cups printer-driver-cups-pdf
  locales libc-l10n
)

# The locales the tests run the program under besides C.UTF-8: a Chinese desktop's, under which
# the C library says its error texts in Chinese.
SHEETCUT_LOCALES=(zh_CN.UTF-8)

sheetcut_install_deps() {
  local missing=()
  local pkg
  for pkg in "${SHEETCUT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing missing Debian packages: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  sheetcut_generate_locales "$sudo"
}

# Generates each of SHEETCUT_LOCALES that the system lacks, and says which.
sheetcut_generate_locales() {
  local sudo="$1"
  local name wanted
  for name in "${SHEETCUT_LOCALES[@]}"; do
    # `locale -a` spells "zh_CN.UTF-8" as "zh_CN.utf8".
    wanted=$(printf '%s' "$name" | sed 's/UTF-8$/utf8/')
    if locale -a 2>/dev/null | grep -qxF "$wanted"; then continue; fi
    echo "Generating the locale $name"
    $sudo localedef -c -i "${name%%.*}" -f "${name#*.}" "$name" ||
      echo "Could not generate $name: the tests that need it generate their own or skip"
  done
}
