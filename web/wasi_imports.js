// The few system calls the program's module imports, as the page provides
// them: no environment, and no files but the program's own in memory. What
// the C library writes to its standard output or error goes to the browser's
// console.

const success = 0;
const badDescriptor = 8;  // WASI's EBADF

// `memory` returns the module's memory once it is instantiated.
export function wasiImports(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    wasi_snapshot_preview1: {
      environ_sizes_get(countAt, sizeAt) {
        view().setUint32(countAt, 0, true);
        view().setUint32(sizeAt, 0, true);
        return success;
      },
      environ_get() {
        return success;
      },
      fd_write(fd, iovs, iovsCount, writtenAt) {
        if (fd !== 1 && fd !== 2) {
          return badDescriptor;
        }
        const data = view();
        let text = '';
        let written = 0;
        for (let i = 0; i < iovsCount; i++) {
          const base = data.getUint32(iovs + 8 * i, true);
          const length = data.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(new Uint8Array(memory().buffer, base, length));
          written += length;
        }
        (fd === 1 ? console.log : console.error)(text);
        data.setUint32(writtenAt, written, true);
        return success;
      },
      fd_seek() {
        return badDescriptor;
      },
      fd_close() {
        return success;
      },
      proc_exit(code) {
        throw new Error(`the program ended with status ${code}`);
      },
    },
  };
}
