# SPDX-License-Identifier: GPL-3.0-or-later
# Writes po/parcelo-uploader.pot, the template for translators, from the
# texts the sources pass through Tr, TrNoop and TrPlural; or, with
# -DCHECK=ON, fails when the committed template is not up to date.
#   cmake -DSOURCE_DIR=<top> -DXGETTEXT=<xgettext> -DVERSION=<a.b.c.d> -DWORK=<file> [-DCHECK=ON] -P pot.cmake
# Only the creation date does not count as a change, so the template is
# rewritten only when a text is.
set(pot ${SOURCE_DIR}/po/parcelo-uploader.pot)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
# The file that defines the three names.
list(REMOVE_ITEM sources core/translate.h)
list(SORT sources)
string(REPLACE ";" "\n" listed "${sources}")
file(WRITE ${WORK}.files "${listed}\n")

# The texts use the program's own placeholders ("%1:s"), not C's.
execute_process(
    COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=Tr --keyword=TrNoop
            --keyword=TrPlural:1,3 --flag=Tr:1:no-c-format --flag=TrNoop:1:no-c-format
            --flag=TrPlural:1:no-c-format --flag=TrPlural:3:no-c-format --add-location=file
            --package-name=parcelo-uploader --package-version=${VERSION}
            --msgid-bugs-address=uploader@parcelo.example --copyright-holder=Oxbend
            --directory=${SOURCE_DIR}/src --files-from=${WORK}.files --output=${WORK}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${WORK} made)
# Our own words above the header instead of xgettext's placeholders.
string(REGEX REPLACE "^(#[^\n]*\n)+" "" made "${made}")
set(made "# Texts of Parcelo Uploader, the template of po/<code>.po.
# The message ids are the program's Czech texts. Placeholders (%s, %d, %1:s,
# %5u%%, %1.1f) stay as they are and in the same order; \"&\" marks the
# accelerator letter. Made by \"cmake --build build --target pot\".
# This file is distributed under the same licence as Parcelo Uploader.
#, fuzzy
${made}")

set(old "")
if(EXISTS ${pot})
    file(READ ${pot} old)
endif()
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" madeUndated "${made}")
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" oldUndated "${old}")
if(madeUndated STREQUAL oldUndated)
    return()
endif()
if(CHECK)
    message(FATAL_ERROR "po/parcelo-uploader.pot is not up to date with the sources' texts: "
                        "cmake --build build --target pot")
endif()
file(WRITE ${pot} "${made}")
message(STATUS "Wrote ${pot}")
