# The platform's system folder "/boot/tarn" maps onto a real folder: the build tree's root/
# unless $TUNEWELL_ROOT or an installed share/tunewell/root says otherwise (host/ storage).
# The sound banks there are links to Debian's SoundFonts, made here so every build tree
# (plain, ASan, TSan) has its own complete root.
set(TUNEWELL_BUILD_ROOT "${CMAKE_BINARY_DIR}/root")
set(TUNEWELL_INSTALL_ROOT "${CMAKE_INSTALL_PREFIX}/share/tunewell/root")
file(MAKE_DIRECTORY "${TUNEWELL_BUILD_ROOT}/etc/synth")
foreach(pair
    "Patches.hsb=/usr/share/sounds/sf2/TimGM6mb.sf2"
    "Patches111.hsb=/usr/share/sounds/sf3/FluidR3Mono_GM.sf3"
    "Patches300.hsb=/usr/share/sounds/sf2/FluidR3_GM.sf2")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 bank)
  list(GET parts 1 target)
  if(EXISTS "${target}")
    file(CREATE_LINK "${target}" "${TUNEWELL_BUILD_ROOT}/etc/synth/${bank}" SYMBOLIC)
  else()
    message(WARNING "Sound bank ${target} is missing: run scripts/setup.sh")
  endif()
endforeach()
