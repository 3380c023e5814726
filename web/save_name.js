// The name the page saves a file under. The program writes the name as
// typed; a browser takes only some names for a download, and renames or
// drops the rest, each browser in its own way (measured: Chromium gives no
// download at all for a name of 245 bytes or more, Firefox cuts a name at
// 250 bytes; both replace reserved characters, and drop or replace a leading
// dot or a trailing space; Firefox also replaces '%', joins blanks, and adds
// ".download" to a .lnk file). The page saves under a name that every one of
// them takes as it is, and says that name.

// Characters no browser keeps in a saved file's name: those reserved by a
// file system, '%', controls, invisible formatting, private and unassigned
// code points, and every blank but the space.
const refused = /["*/:<>?\\|%\p{Cc}\p{Cf}\p{Co}\p{Cn}\p{Cs}]|(?! )\s/gu;

// Windows device names, which no file there can have, with any extension.
const deviceName = /^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i;

// Extensions Windows follows as links: Firefox saves such a file under another name.
const linkExtension = /\.(lnk|local|url|scf)$/i;

// The longest name in bytes of UTF-8: a download needs room for the
// browser's own suffix while it is in progress.
export const longestSavedName = 240;

export const fallbackName = 'twist.pov';

// The name to save a file written as `name` (its last part, no folder) under.
//   'twist.pov' -> 'twist.pov'   '<a>.pov' -> '_a_.pov'   '.hidden.pov' -> 'hidden.pov'
//   'x.pov ' -> 'x.pov'   '...' -> 'twist.pov'   'a  b.pov' -> 'a b.pov'   'CON.pov' -> '_CON.pov'
export function savedName(name) {
  let saved = name.replace(refused, '_').replace(/ {2,}/g, ' ').replace(/^[. ]+|[. ]+$/g, '').replace(/^~/, '_');
  if (deviceName.test(saved)) {
    saved = `_${saved}`;
  }
  if (linkExtension.test(saved)) {
    saved = saved.replace(/\.(?=[^.]*$)/, '_');
  }
  saved = shortened(saved);
  return saved === '' ? fallbackName : saved;
}

const bytesOf = (text) => new TextEncoder().encode(text).length;

// `name` cut to the longest saved name, keeping its extension (up to 16
// characters) and whole characters; blanks and dots at the cut dropped.
function shortened(name) {
  if (bytesOf(name) <= longestSavedName) {
    return name;
  }
  const extension = /\.[^.]{1,16}$/.exec(name)?.[0] ?? '';
  const stem = [...name.slice(0, name.length - extension.length)];
  while (stem.length && bytesOf(stem.join('') + extension) > longestSavedName) {
    stem.pop();
  }
  return stem.join('').replace(/[. ]+$/, '') + extension;
}
