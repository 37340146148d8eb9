#pragma once
// Process-wide shared instances (unit Lib.Controller.InstanciedClasses), created on first request and
// freed at the end of the process.

class TConfig;

TConfig& Config();
