# Writes the winget manifest of the installer INSTALLER into OUTPUT_DIR: the
# three files of schema 1.6.0 (version, installer, default locale) for
# VERSION, with the installer's SHA-256 and its product code, read from its
# Property table with MSIINFO.
# Usage: cmake -D INSTALLER=... -D MSIINFO=... -D OUTPUT_DIR=... -D VERSION=...
#              -D PUBLISHER=... -D COPYRIGHT=... -D INSTALLER_URL=... -P write_winget_manifest.cmake
set(identifier Tavrin.Tavrin)
set(schema 1.6.0)

file(SHA256 ${INSTALLER} sha256)
string(TOUPPER ${sha256} sha256)
execute_process(COMMAND ${MSIINFO} export ${INSTALLER} Property
                OUTPUT_VARIABLE properties COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nProductCode\t({[-0-9A-Fa-f]+})" found "${properties}")
if(NOT found)
  message(FATAL_ERROR "${INSTALLER} has no ProductCode")
endif()
set(product_code ${CMAKE_MATCH_1})
string(REGEX MATCH "\nUpgradeCode\t({[-0-9A-Fa-f]+})" found "${properties}")
set(upgrade_code ${CMAKE_MATCH_1})

set(head "# Written by the build for tavrin ${VERSION}.\nPackageIdentifier: ${identifier}\nPackageVersion: ${VERSION}\n")
set(tail "ManifestVersion: ${schema}\n")
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(WRITE ${OUTPUT_DIR}/${identifier}.yaml
     "# yaml-language-server: $schema=https://aka.ms/winget-manifest.version.${schema}.schema.json\n"
     "${head}DefaultLocale: en-US\nManifestType: version\n${tail}")
file(WRITE ${OUTPUT_DIR}/${identifier}.installer.yaml
     "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.${schema}.schema.json\n"
     "${head}"
     "InstallerType: wix\n"
     "Scope: user\n"
     "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n"
     "UpgradeBehavior: install\n"
     "ProductCode: '${product_code}'\n"
     "AppsAndFeaturesEntries:\n- UpgradeCode: '${upgrade_code}'\n"
     "Installers:\n"
     "- Architecture: x64\n"
     "  InstallerUrl: ${INSTALLER_URL}\n"
     "  InstallerSha256: ${sha256}\n"
     "ManifestType: installer\n${tail}")
file(WRITE ${OUTPUT_DIR}/${identifier}.locale.en-US.yaml
     "# yaml-language-server: $schema=https://aka.ms/winget-manifest.defaultLocale.${schema}.schema.json\n"
     "${head}PackageLocale: en-US\n"
     "Publisher: ${PUBLISHER}\n"
     "PackageName: Tavrin\n"
     "License: MIT\n"
     "Copyright: ${COPYRIGHT}\n"
     "ShortDescription: A number-guessing game for the console\n"
     "Moniker: tavrin\n"
     "ManifestType: defaultLocale\n${tail}")
