#pragma once

// Which way a stage template turns the course.
enum class StageDirection : int { Straight = 0, Right = 1, Left = 2 };
