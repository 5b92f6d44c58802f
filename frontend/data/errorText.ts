// The text of a failure as the user reads it: a rejected bridge call carries a string, a thrown
// error its message; anything else reads as `otherwise`, or as itself when none is given.
export function errorText(error: unknown, otherwise?: string): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    const { message } = error;
    if (typeof message === "string") return message;
  }
  return otherwise ?? String(error);
}
