// The six answer fields: their values, the answers the page refuses itself
// (a character that would end an answer at the console; a union or piece
// name POV-Ray cannot take), the line under each that says how its number
// was read, Enter as the console's "next question", and the page's address,
// which keeps the answers. The fields are the program's questions, as the
// build wrote them into the page (web/prerender.mjs): each question's key
// and kind are those of the program's table (moduleQuestions).
import { longestName, reservedWords } from './pov_names.js';

// Characters that end or split an answer at the console: a line end, NUL,
// and Ctrl-Z (the end of the console's input).
const lineBreakers = /[\n\r\0\x1a]/;

// The fields in the order of the questions, each { input, key, kind,
// question, fallback, refusal, readAs }: its key ('length') and kind
// ('file', 'name', 'decimal' or 'count'), the question it asks, the default
// it shows, the places of its refusal and of the line under a number
// (null for a name).
export function findFields(document) {
  return [...document.querySelectorAll('#questions input[data-key]')].map((input) => {
    const block = input.closest('.question');
    return {
      input,
      key: input.dataset.key,
      kind: input.dataset.kind,
      question: input.dataset.question,
      fallback: input.placeholder,
      refusal: block.querySelector('.refusal'),
      readAs: block.querySelector('.read-as'),
    };
  });
}

// A field cannot hold a line end (the browser drops it from the value), but
// an address can: the field shows it as a sign (\u240d, \u240a) and keeps the
// answer as the address gave it, refused, until the answer is changed.
const lineEndSigns = { '\r': '\u240d', '\n': '\u240a' };

export function putAnswer(field, value) {
  const shown = value.replace(/[\r\n]/g, (end) => lineEndSigns[end]);
  field.input.value = shown;
  field.held = shown === value ? null : { shown, value };
}

export const valuesOf = (fields) =>
  fields.map(({ input, held }) => (held && input.value === held.shown ? held.value : input.value));

// The page's own refusal of an answer that holds a character the console
// would take as the end of the answer or of its input; '' if there is none.
export function controlRefusal(value) {
  const found = lineBreakers.exec(value);
  if (!found) {
    return '';
  }
  const names = { '\n': 'a line feed', '\r': 'a carriage return', '\0': 'a NUL character', '\x1a': 'a Ctrl-Z' };
  return `This answer holds ${names[found[0]]} (character ${found.index + 1}), which would end the ` +
    'answer at the console. Remove it: the page never passes it to the program.';
}

// How a character is named in a refusal: a space, a visible one in quotes,
// any other by its code.
function characterName(character) {
  if (character === ' ') {
    return 'a space';
  }
  return /^[\p{L}\p{M}\p{N}\p{P}\p{S}]$/u.test(character)
    ? `\u201c${character}\u201d`
    : `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// The page's refusal of a union or piece name that POV-Ray cannot read as a
// name (pov_names.js); '' for a name it takes, and for an empty answer
// (the default). The refusal quotes the whole name.
//   'Spiral_2' -> ''   'my part' -> '... character 3 is a space ...'   'sphere' -> '... its own words ...'
export function nameRefusal(value) {
  if (value === '') {
    return '';
  }
  const characters = [...value];
  const wrong = characters.findIndex((character, i) => !(i === 0 ? /[A-Za-z]/ : /\w/).test(character));
  let why = '';
  if (wrong === 0) {
    why = `it begins with ${characterName(characters[0])}, not a letter`;
  } else if (wrong > 0) {
    why = `character ${wrong + 1} is ${characterName(characters[wrong])}`;
  } else if (value.length > longestName) {
    why = `it has ${value.length} characters`;
  } else if (reservedWords.has(value)) {
    why = 'it is one of POV-Ray\'s own words';
  } else {
    return '';
  }
  return `POV-Ray cannot take \u201c${value}\u201d as a name: ${why}. A name is an ASCII letter, then ` +
    `letters, digits and _, at most ${longestName} characters, and not one of POV-Ray's own words.`;
}

// The page's own refusals of the answers `values` to `questions` (each with
// its kind), each { field, status } (the text beside the field, and the
// reason in the file's status) or null. An answer of the kind 'name' goes
// into the file as a POV-Ray name.
export function pageRefusals(questions, values) {
  return values.map((value, i) => {
    const control = controlRefusal(value);
    if (control) {
      return { field: control, status: 'holds a character the page refuses' };
    }
    const name = questions[i].kind === 'name' ? nameRefusal(value) : '';
    return name ? { field: name, status: 'is not a name POV-Ray takes' } : null;
  });
}

// The line under a number's field, from how the run read it (`reading` is
// null when the run stopped before the question).
export function readAsText(reading, fallback, isCount) {
  if (!reading) {
    return '';
  }
  if (reading.defaulted) {
    return `Read as the default, ${fallback}.`;
  }
  const value = String(reading.value);
  if (isCount && reading.wrapped) {
    return `Read as ${value}: a count beyond -32768..32767 wraps around.`;
  }
  if (isCount && reading.stoppedEarly) {
    return `Read as ${value}: the count stops at the first character that is not a digit.`;
  }
  return `Read as ${value}.`;
}

// Enter in a field moves to the next question, as the console does; after
// the last it moves to the button that saves the file.
export function enterMovesOn(fields, button) {
  fields.forEach((field, i) => {
    field.input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        (fields[i + 1]?.input ?? button).focus();
      }
    });
  });
}

// The answers to `questions` that the page's address holds, each by its
// question's key; null for those it does not give.
export function answersInAddress(location, questions) {
  const parameters = new URLSearchParams(location.search);
  return questions.map(({ key }) => parameters.get(key));
}

// The address of the page with these answers to `questions` (empty ones left out).
export function addressWith(location, questions, values) {
  const parameters = new URLSearchParams();
  values.forEach((value, i) => {
    if (value !== '') {
      parameters.set(questions[i].key, value);
    }
  });
  const query = parameters.toString();
  return `${location.pathname}${query ? `?${query}` : ''}${location.hash}`;
}
