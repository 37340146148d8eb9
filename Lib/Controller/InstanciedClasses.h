#pragma once
// Process-wide shared instances (unit Lib.Controller.InstanciedClasses), created on first request and
// freed at the end of the process.

class TConfig;
class TPoolConnection;

TConfig& Config();
// The connection pool of the second driver; its clean-up thread starts with it.
TPoolConnection& PoolConnection();
