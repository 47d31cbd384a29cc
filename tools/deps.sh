#!/usr/bin/env bash
# Installs what the project needs to build and test, from Debian's packages.
# Does nothing when everything is already there.
set -euo pipefail
packages=(g++ cmake ninja-build python3 ccache libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libsdl2-dev libopenal-dev libsndfile1-dev libfluidsynth-dev fluid-soundfont-gm xvfb xauth x11-apps x11-utils imagemagick espeak-ng)
# The peers the benchmarks compare with, found at run time (the build needs none of them):
# Lua 5.4 for the script interpreter, zlib for the checksums, Eigen 3 for the eigen solver,
# Mesa's software OpenGL (llvmpipe, through EGL) for the software 3D board, assimp (library and its
# "assimp info" command) for mesh loading,
# Embree 3 for the BSP ray tests, FluidSynth's own player for the music rendering.
packages+=(liblua5.4-0 zlib1g libeigen3-dev libegl1 libegl-mesa0 libgl1-mesa-dri libopengl0 libassimp-dev assimp-utils libembree-dev fluidsynth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
