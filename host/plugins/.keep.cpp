// Keeps the plug-in library non-empty while it has no plug-ins of its own.
