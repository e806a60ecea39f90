// cConsole.h -- the drop-down text console: slide, output ring, input line and command parser
#pragma once

#include <GL/gl.h>

#include <cstdint>

class iConsole;

class cConsole {
public:
    // Slide states.
    static constexpr int kClosing = 0;
    static constexpr int kOpening = 1;
    static constexpr int kOpen = 2;
    static constexpr int kClosed = 3;

    static constexpr int kMaxArgs = 4;
    static constexpr int kCommandSize = 64;  // 63 characters and the terminator
    static constexpr int kArgSize = 32;      // 31 characters and the terminator
    // Largest text buffer the console allocates, in characters; a larger one counts as failed.
    static constexpr int64_t kMaxCells = 1 << 22;

    // The listener is not owned and may be null (Enter then does nothing).
    cConsole(iConsole* listener, int windowWidth, int windowHeight);
    ~cConsole();
    cConsole(const cConsole&) = delete;
    cConsole& operator=(const cConsole&) = delete;

    // New window size: panel geometry and a rebuilt text buffer that keeps the newest lines.
    void reshape(int w, int h);

    void open();
    void close();
    // True while opening or open.
    bool isOpen() const { return m_state == kOpening || m_state == kOpen; }

    // Edits the input line; true when the key was used. Enter hands the line to the listener.
    bool keyPressed(unsigned char key);
    // Appends text to the output; a line feed starts a new line.
    void print(const char* text);
    // Blanks every row, the input line included.
    void clear();

    // The last entered line: the argument count (0 .. 4), the command word and argument n
    // (1 .. 4; 0 is the command), each copied cut to size - 1 characters and terminated.
    int argCount() const { return m_argc; }
    void getCommand(char* buffer, int size) const;
    void getArg(char* buffer, int size, int n) const;

    // Panel alpha two steps up (below 253) or down (above 2).
    void raiseOpacity();
    void lowerOpacity();

    // Advances the slide by the game clock's time since the previous draw and draws the console.
    // The first call builds the glyph sheet instead of drawing.
    void draw();
    // The same with the elapsed time given, in milliseconds.
    void draw(int now);
    // One slide step of step milliseconds (one pixel per millisecond); also runs the blink clock.
    void animate(int step);

    // Largest text buffer in characters that reshape may allocate; kMaxCells by default.
    void setBufferLimit(int64_t cells) { m_bufferLimit = cells; }

    int getState() const { return m_state; }
    int getPanelX() const { return m_panelX; }
    int getPanelY() const { return m_panelY; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getRows() const { return m_rows; }
    int getCols() const { return m_cols; }
    int getCurrent() const { return m_current; }
    int getColumn() const { return m_column; }
    int getInputLength() const { return m_inputLength; }
    int getTime() const { return m_time; }
    uint8_t getOpacity() const { return m_backColor[3]; }
    bool hasBuffer() const { return m_lines != nullptr; }
    bool isGlReady() const { return m_glReady; }
    GLuint getFontBase() const { return m_fontBase; }
    // Row r (0 the input line) as m_cols characters, or null without a buffer or out of range.
    const char* getRow(int r) const;

private:
    void freeLines(char** lines, int rows);
    void newLine();
    void enterLine();
    void buildGlyphSheet();
    void drawText(int x, int y, const char* text, int count) const;

    int m_state;
    int m_marginX;
    int m_marginY;
    int m_panelX;
    int m_panelY;
    int m_width;
    int m_height;
    int m_windowWidth;
    int m_windowHeight;
    char** m_lines;
    int m_cells;
    int m_rows;
    int m_cols;
    int m_current;
    int m_column;
    int m_inputLength;
    int m_time;
    int m_now;
    int m_lastTime;
    float m_textColor[3];
    uint8_t m_backColor[4];
    GLuint m_fontTexture;
    bool m_glReady;
    GLuint m_fontBase;
    iConsole* m_listener;
    char m_toggleKeys[2];
    int m_argc;
    char m_command[kCommandSize];
    char m_args[kMaxArgs][kArgSize];
    int64_t m_bufferLimit;
};
