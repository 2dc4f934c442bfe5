// leak-suppressions.cpp: what the leak checker of a sanitized build leaves unreported.
// The font and graphics libraries keep process-wide caches (the font configuration, font maps,
// scaled fonts, shaping plans, the object type system) alive until the process ends, by design;
// they are not ours to free. Our own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libpixman-1.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n";
}
