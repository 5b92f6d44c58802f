// Values the build writes into the bundle (see vite.config.ts).

// The product version, taken from the top CMakeLists.txt so it is written in one place.
declare const __QUORVANE_VERSION__: string;
