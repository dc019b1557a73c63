// What the browser tests and benchmarks expect the page to show: the headless
// host plays each of their journeys and keeps, after every action, the
// picture it showed, where the pointer stood and what may rightly differ.
// Written as a folder per journey (journey, loaded, touch, keys, keyboard):
// journey.json (where the pointer starts, and the actions with the browser's
// names of their keys) and one raw RGB picture per action (640 × 480 × 3
// bytes, the driver's arrow drawn in); and the files the journeys wrote
// (templates/DataBase.dat: an L and a 7, taught; keyboard/DataBase.dat: an L).
#pragma once

#include <filesystem>

namespace glyvanta::web_test {

void write_web_journeys(const std::filesystem::path& out);

}  // namespace glyvanta::web_test
