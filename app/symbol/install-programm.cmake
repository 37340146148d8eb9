# Part of "cmake --install": the database files and the deployment settings only where the program
# folder has none yet (an update keeps the user's data and settings), and the desktop entry with the
# installed program's path. Set before: TARVION_QUELLE (the build's program folder), TARVION_ZIEL
# (program folder below the prefix), TARVION_DESKTOP_IN and TARVION_DESKTOP (the entry written in the
# build tree: an install script runs in the folder it is called from).
set(_ziel "${CMAKE_INSTALL_PREFIX}/${TARVION_ZIEL}")
foreach(_f Daten/TARVION.FDB Daten/BERICHTE.FDB deployment.ini)
  if(EXISTS "$ENV{DESTDIR}${_ziel}/${_f}")
    message(STATUS "Kept: $ENV{DESTDIR}${_ziel}/${_f}")
  else()
    get_filename_component(_ordner "${_ziel}/${_f}" DIRECTORY)
    file(INSTALL "${TARVION_QUELLE}/${_f}" DESTINATION "${_ordner}"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
endforeach()
file(READ "${TARVION_DESKTOP_IN}" _eintrag)
string(REPLACE "@TARVION_INSTALL_DIR@" "${_ziel}" _eintrag "${_eintrag}")
file(WRITE "${TARVION_DESKTOP}" "${_eintrag}")
file(INSTALL "${TARVION_DESKTOP}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
