// The six answer fields: their values, the characters the page refuses in
// them, the line under each that says how its number was read, Enter as the
// console's "next question", and the page's address, which keeps the answers.

// The address's name for each answer, in the order of the questions.
const addressNames = ['file', 'union', 'piece', 'length', 'pieces', 'twists'];

// Characters that end or split an answer at the console: a line end, NUL,
// and Ctrl-Z (the end of the console's input).
const lineBreakers = /[\n\r\0\x1a]/;

export function findFields(document) {
  return addressNames.map((_, i) => {
    const n = i + 1;
    const input = document.getElementById(`a${n}`);
    return {
      input,
      refusal: document.getElementById(`r${n}`),
      readAs: document.getElementById(`v${n}`),
      question: input.dataset.question,
      fallback: input.placeholder,
    };
  });
}

export const valuesOf = (fields) => fields.map((field) => field.input.value);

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

// The answers the page's address holds; null for those it does not give.
export function answersInAddress(location) {
  const parameters = new URLSearchParams(location.search);
  return addressNames.map((name) => parameters.get(name));
}

// The address of the page with these answers (empty ones left out).
export function addressWith(location, values) {
  const parameters = new URLSearchParams();
  values.forEach((value, i) => {
    if (value !== '') {
      parameters.set(addressNames[i], value);
    }
  });
  const query = parameters.toString();
  return `${location.pathname}${query ? `?${query}` : ''}${location.hash}`;
}
