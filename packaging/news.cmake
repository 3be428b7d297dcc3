# SPDX-License-Identifier: GPL-3.0-or-later
# Reads NEWS, the one account of each release, into what the packages and the AppStream data say
# of them. NEWS holds releases, newest first, each a heading line "Vexalon VERSION (YYYY-MM-DD)"
# followed by lines indented by two spaces: a short summary paragraph, a blank line, then items
# "  * ..." continued by lines indented by four. Above them an entry headed
# "Vexalon VERSION (unreleased)" gathers what the next release brings as it lands; no package
# says it until it has its date.
#
#   vexalon_read_news(NEWS_FILE)
#
# sets, in the caller's scope:
#   VEXALON_RELEASE_DATE        the newest release's date, YYYY-MM-DD
#   VEXALON_RELEASE_EPOCH       its midnight UTC, in seconds since 1970
#   VEXALON_APPSTREAM_RELEASES  the <release> elements of the AppStream data
#   VEXALON_NEWS_CHANGELOG      the Debian changelog of every release, for
#                               vexalon_debian_changelog(MAINTAINER OUT) to sign
# and stops with an error when the newest release is not PROJECT_VERSION.

# Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
function(vexalon_days_since_epoch year month day out)
  math(EXPR shifted_year "${year} - (14 - ${month}) / 12")  # from March
  math(EXPR era "${shifted_year} / 400")
  math(EXPR year_of_era "${shifted_year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The date as a Debian changelog's trailer gives it (RFC 5322), at midnight UTC.
function(vexalon_changelog_date year month day out)
  vexalon_days_since_epoch(${year} ${month} ${day} days)
  math(EXPR weekday "(${days} + 4) % 7")  # 1970-01-01 was a Thursday
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(vexalon_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(vexalon_read_news news_file)
  set(maintainer "<MAINTAINER>")
  file(READ "${news_file}" text)
  # The characters that a CMake list treats specially stand in for themselves as control
  # characters until the texts are made.
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(ASCII 4 backslash)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(releases)          # versions, newest first
  set(appstream "")
  set(changelog "")
  set(line_number 0)
  set(version "")
  set(unreleased OFF)
  # Closes the release read so far: its changelog entry and its AppStream element.
  macro(vexalon_news_finish_release)
    if(version)
      string(REGEX REPLACE "^\n+" "" body "${body}")
      string(REGEX REPLACE "\n+$" "" body "${body}")
      if(NOT summary OR NOT body MATCHES "\n  \\* ")
        message(FATAL_ERROR "${news_file}: release ${version} needs a summary and items")
      endif()
      vexalon_changelog_date(${year} ${month} ${day} trailer_date)
      string(APPEND changelog
             "vexalon (${version}) unstable; urgency=medium\n\n${body}\n\n"
             " -- ${maintainer}  ${trailer_date}\n\n")
      vexalon_xml_escape("${summary}" summary_xml)
      string(APPEND appstream
             "    <release version=\"${version}\" date=\"${date}\">\n"
             "      <description>\n        <p>${summary_xml}</p>\n      </description>\n"
             "    </release>\n")
    endif()
  endmacro()

  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(line MATCHES "^Vexalon ([0-9]+(\\.[0-9]+)+) \\((([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))\\)$")
      set(heading ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5}
          ${CMAKE_MATCH_6})
      vexalon_news_finish_release()
      list(GET heading 0 version)
      list(GET heading 1 date)
      list(GET heading 2 year)
      list(GET heading 3 month)
      list(GET heading 4 day)
      # Without leading zeros, which math() would not take as decimal.
      string(REGEX REPLACE "^0" "" month ${month})
      string(REGEX REPLACE "^0" "" day ${day})
      if(NOT releases)
        set(newest_date ${date})
        set(newest_year ${year})
        set(newest_month ${month})
        set(newest_day ${day})
      endif()
      list(APPEND releases ${version})
      set(summary "")
      set(in_summary ON)
      set(body "")
    elseif(line MATCHES "^Vexalon [0-9]+(\\.[0-9]+)+ \\(unreleased\\)$")
      if(releases OR unreleased)
        message(FATAL_ERROR "${news_file}:${line_number}: only the newest entry may be unreleased")
      endif()
      set(unreleased ON)
    elseif(unreleased AND NOT version AND line MATCHES "^  ")
      string(LENGTH "${line}" length)
      if(length GREATER 80)
        message(FATAL_ERROR "${news_file}:${line_number}: longer than 80 characters")
      endif()
    elseif(version AND line STREQUAL "")
      if(summary)
        set(in_summary OFF)
      endif()
      string(APPEND body "\n")
    elseif(version AND line MATCHES "^  [^ ]")
      string(LENGTH "${line}" length)
      if(length GREATER 80)
        message(FATAL_ERROR "${news_file}:${line_number}: longer than 80 characters")
      endif()
      if(in_summary)
        string(STRIP "${line}" words)
        string(APPEND summary " ${words}")
        string(STRIP "${summary}" summary)
      elseif(NOT line MATCHES "^  \\* ")
        message(FATAL_ERROR "${news_file}:${line_number}: an item starts with \"  * \"")
      endif()
      string(APPEND body "${line}\n")
    elseif(version AND line MATCHES "^    [^ ]")
      string(APPEND body "${line}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${news_file}:${line_number}: neither a release heading nor an "
                          "indented line: \"${line}\"")
    endif()
  endforeach()
  vexalon_news_finish_release()

  if(NOT releases)
    message(FATAL_ERROR "${news_file}: no release")
  endif()
  list(GET releases 0 newest)
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${news_file}: the newest release is ${newest}, but the project's "
                        "version is ${PROJECT_VERSION}; add its entry to NEWS")
  endif()
  vexalon_days_since_epoch(${newest_year} ${newest_month} ${newest_day} days)
  math(EXPR epoch "${days} * 86400")

  string(REGEX REPLACE "\n$" "" changelog "${changelog}")
  foreach(name changelog appstream)
    string(REPLACE "${semicolon}" ";" ${name} "${${name}}")
    string(REPLACE "${open_bracket}" "[" ${name} "${${name}}")
    string(REPLACE "${close_bracket}" "]" ${name} "${${name}}")
    string(REPLACE "${backslash}" "\\" ${name} "${${name}}")
  endforeach()
  set(VEXALON_RELEASE_DATE ${newest_date} PARENT_SCOPE)
  set(VEXALON_RELEASE_EPOCH ${epoch} PARENT_SCOPE)
  set(VEXALON_APPSTREAM_RELEASES "${appstream}" PARENT_SCOPE)
  set(VEXALON_NEWS_CHANGELOG "${changelog}" PARENT_SCOPE)
endfunction()

# The changelog of vexalon_read_news, each release signed by the maintainer.
function(vexalon_debian_changelog maintainer out)
  string(REPLACE "<MAINTAINER>" "${maintainer}" changelog "${VEXALON_NEWS_CHANGELOG}")
  set(${out} "${changelog}" PARENT_SCOPE)
endfunction()
