# The generation of the catalogue's C++ classes (target zt_l10n_generate, headers below ZT_L10N_OUT),
# shared by the app and the small sanitizer build of the wire readers, which include its header.
set(ZT_L10N_DATA ${PROJECT_SOURCE_DIR}/app/l10n)
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

set(ZT_SUPPORT_ADDRESS "support@zantux.example" CACHE STRING
    "Support e-mail address shown in the catalogue texts that name it")

set(ZT_L10N_LANGUAGES de en es fr it ja ko pt ru zh)
set(ZT_L10N_TOOLS ${PROJECT_SOURCE_DIR}/tools/l10n)
set(ZT_L10N_OUT ${CMAKE_BINARY_DIR}/app/l10n/generated)
set(zt_l10n_data ${ZT_L10N_DATA}/manifest.json)
set(zt_l10n_generated ${ZT_L10N_OUT}/l10n/app_localizations.h)
foreach(lang IN LISTS ZT_L10N_LANGUAGES)
  list(APPEND zt_l10n_data ${ZT_L10N_DATA}/${lang}.json)
  list(APPEND zt_l10n_generated
    ${ZT_L10N_OUT}/l10n/app_localizations_${lang}.h
    ${ZT_L10N_OUT}/l10n/app_localizations_${lang}.cpp)
endforeach()
set(zt_l10n_index ${ZT_L10N_OUT}/l10n/app_localizations_index.h ${ZT_L10N_OUT}/l10n/app_localizations_index.cpp)
set(zt_l10n_review ${ZT_L10N_OUT}/l10n/app_localizations_review.h ${ZT_L10N_OUT}/l10n/app_localizations_review.cpp)

add_custom_command(
  # Unchanged files keep their time stamps, so only what changed is compiled again.
  OUTPUT ${ZT_L10N_OUT}/generated.stamp
  BYPRODUCTS ${zt_l10n_generated} ${zt_l10n_index} ${zt_l10n_review}
  COMMAND ${Python3_EXECUTABLE} ${ZT_L10N_TOOLS}/generate_catalogue.py
          --data ${ZT_L10N_DATA} --out ${ZT_L10N_OUT} --stamp ${ZT_L10N_OUT}/generated.stamp
          --setting supportAddress=${ZT_SUPPORT_ADDRESS}
  DEPENDS ${zt_l10n_data} ${ZT_L10N_TOOLS}/generate_catalogue.py ${ZT_L10N_TOOLS}/catalogue.py
  COMMENT "Generating the message catalogue"
  VERBATIM)
add_custom_target(zt_l10n_generate DEPENDS ${ZT_L10N_OUT}/generated.stamp)
