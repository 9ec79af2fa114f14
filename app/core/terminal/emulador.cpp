#include "core/terminal/emulador.h"

#include "core/nucleo/entrada_shell.h"

#include <vterm.h>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

struct EmuladorDeTerminal::Interno {
    VTerm* vt = nullptr;
    VTermScreen* tela = nullptr;
    int rolagem = 8'000;
    std::deque<std::vector<VTermScreenCell>> passadas; // scrolled-off lines, oldest first
    // The same lines as runs of one look, made the first time each is read (a line in the
    // scroll-back never changes): reading the last lines again copies them, and output that
    // scrolls past unread costs nothing here.
    std::deque<std::optional<LinhaComCores>> passadasComCores;
    // Lines gone from the top for good (past the scroll-back's limit, or cleared).
    qint64 descartadas = 0;
    VTermScreenCallbacks callbacks{};
    bool cursorVisivel = true;
    // Where the output stream stands between writes, for the repeat guard below.
    enum class Fluxo { texto, escape, csi, csiDescartado, cadeia, escapeNaCadeia };
    Fluxo fluxo = Fluxo::texto;
    int separadoresDoCsi = 0;
    // Whether the last character the screen drew surely took one column or more. libvterm
    // repeats that character for "CSI n b" by stepping its width: with none drawn yet, or a
    // mark of width 0 drawn alone, the step is 0 and the repeat never ends.
    bool ultimoTemLargura = false;
};

namespace {

int empurrarLinha(int colunas, const VTermScreenCell* celulas, void* usuario) {
    auto* d = static_cast<EmuladorDeTerminal::Interno*>(usuario);
    d->passadas.emplace_back(celulas, celulas + colunas);
    d->passadasComCores.emplace_back();
    while (int(d->passadas.size()) > d->rolagem) {
        d->passadas.pop_front();
        d->passadasComCores.pop_front();
        ++d->descartadas;
    }
    return 1;
}

int mudouPropriedade(VTermProp prop, VTermValue* valor, void* usuario) {
    auto* d = static_cast<EmuladorDeTerminal::Interno*>(usuario);
    if (prop == VTERM_PROP_CURSORVISIBLE) d->cursorVisivel = valor->boolean != 0;
    return 1;
}

CorDoTerminal corDe(const VTermColor& c, bool frente) {
    CorDoTerminal r;
    if (frente ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return r;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        r.tipo = CorDoTerminal::Tipo::indice;
        r.indice = c.indexed.idx;
    } else {
        r.tipo = CorDoTerminal::Tipo::rgb;
        r.rgb = (quint32(c.rgb.red) << 16) | (quint32(c.rgb.green) << 8) | quint32(c.rgb.blue);
    }
    return r;
}

// The cells as runs of one look; trailing blanks of the default look are dropped, as the
// line's text drops them.
LinhaComCores trechosDasCelulas(const std::vector<VTermScreenCell>& celulas) {
    LinhaComCores trechos;
    for (const VTermScreenCell& c : celulas) {
        if (c.chars[0] == 0xFFFFFFFF) continue; // the right half of a wide character
        TrechoDaLinha t;
        t.frente = corDe(c.fg, true);
        t.fundo = corDe(c.bg, false);
        t.negrito = c.attrs.bold;
        t.italico = c.attrs.italic;
        t.sublinhado = c.attrs.underline != 0;
        t.inverso = c.attrs.reverse;
        if (c.chars[0] == 0)
            t.texto = u" "_s;
        else
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
                t.texto += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c.chars[i]), 1);
        if (!trechos.isEmpty()) {
            TrechoDaLinha& ultimo = trechos.last();
            const QString guardado = std::exchange(t.texto, ultimo.texto);
            if (t == ultimo) {
                ultimo.texto += guardado;
                continue;
            }
            t.texto = guardado;
        }
        trechos << t;
    }
    // The same cut as the line's text: trailing spaces go, whatever their look.
    while (!trechos.isEmpty()) {
        TrechoDaLinha& ultimo = trechos.last();
        while (!ultimo.texto.isEmpty() && ultimo.texto.back() == u' ')
            ultimo.texto.chop(1);
        if (!ultimo.texto.isEmpty()) break;
        trechos.removeLast();
    }
    return trechos;
}

QString textoDasCelulas(const std::vector<VTermScreenCell>& celulas) {
    QString t;
    for (const VTermScreenCell& c : celulas) {
        if (c.chars[0] == 0xFFFFFFFF) continue; // the right half of a wide character
        if (c.chars[0] == 0) {
            t += u' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
            t += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c.chars[i]), 1);
    }
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    return t;
}

// A wide character needs two cells: libvterm writes the second one past a one-column
// screen's edge.
constexpr int kMenosColunas = 2;
// A screen of one line makes libvterm erase past its rows once lines scroll: two at least.
constexpr int kMenosLinhas = 2;

// Whether libvterm surely draws the character one column wide or more. Marks, format
// characters, the Hangul vowels and finals that join a syllable, unassigned and private
// code points are not counted: for them the answer depends on libvterm's own tables.
bool temLargura(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return true;
    if (c < 0xA0) return false;
    if (c < 0x300) return c != 0xAD;
    if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) return false;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
        return true;
    default:
        return false;
    }
}

// The most parameters libvterm keeps for one control sequence; it writes more past its array.
constexpr int kMaisParametrosDoCsi = 16;

// The bytes libvterm is given for `texto`. C1 control characters (U+0080 to U+009F) become
// U+FFFD: libvterm's reading of them inside UTF-8 is its own (half a sequence drawn with no
// width, then a control). A repeat ("CSI n b", whatever its parameters) after no character
// of a sure width has its final byte replaced by CAN, which ends the sequence unrun; a
// sequence with more parameters than libvterm keeps is ended by CAN at the separator past
// them and the rest of it, up to its final byte, is left out. The stream's state carries
// over between writes: a sequence may be cut anywhere.
QByteArray comRepeticaoSegura(EmuladorDeTerminal::Interno& d, const QString& texto) {
    using Fluxo = EmuladorDeTerminal::Interno::Fluxo;
    constexpr char32_t esc = 0x1B;
    constexpr char32_t can = 0x18;
    constexpr char32_t sub = 0x1A;
    std::u32string saida;
    const QList<uint> pontos = texto.toUcs4();
    saida.reserve(size_t(pontos.size()));
    for (const uint p : pontos) {
        char32_t c = (p >= 0x80 && p < 0xA0) ? char32_t(0xFFFD) : char32_t(p);
        bool manter = true;
        bool denovo = true;
        while (denovo) {
            denovo = false;
            switch (d.fluxo) {
            case Fluxo::texto:
                if (c == esc) {
                    d.fluxo = Fluxo::escape;
                } else if (c >= 0x20 && c != 0x7F) {
                    d.ultimoTemLargura = temLargura(c);
                }
                break;
            case Fluxo::escape:
                if (c == can || c == sub) {
                    d.fluxo = Fluxo::texto;
                } else if (c >= 0x20 && c <= 0x2F) {
                    // An intermediate: libvterm still opens a sequence or a string on the
                    // next '[', ']' or 'P'.
                } else if (c == u'[') {
                    d.fluxo = Fluxo::csi;
                    d.separadoresDoCsi = 0;
                } else if (c == u']' || c == u'P') {
                    d.fluxo = Fluxo::cadeia;
                } else if (c >= 0x30 && c <= 0x7E) {
                    d.fluxo = Fluxo::texto;
                }
                // Anything else (another ESC, a control, a character past ASCII) leaves the
                // escape open: libvterm runs controls and passes over the rest, as here.
                break;
            case Fluxo::csi:
                if (c == esc) {
                    d.fluxo = Fluxo::escape;
                } else if (c == can || c == sub) {
                    d.fluxo = Fluxo::texto;
                } else if (c == u';' || c == u':') {
                    if (++d.separadoresDoCsi >= kMaisParametrosDoCsi) {
                        d.fluxo = Fluxo::csiDescartado;
                        c = can;
                    }
                } else if (c >= 0x40 && c <= 0x7E) {
                    d.fluxo = Fluxo::texto;
                    if (c == u'b' && !d.ultimoTemLargura) c = can;
                } else if (c >= 0x80) {
                    d.fluxo = Fluxo::texto;
                    d.ultimoTemLargura = false;
                }
                break;
            case Fluxo::csiDescartado:
                // What is left of a sequence already ended: libvterm would read it as text.
                if (c == esc || c == can || c == sub) {
                    d.fluxo = Fluxo::texto;
                    denovo = true;
                } else if (c >= 0x20) {
                    manter = false;
                    if ((c >= 0x40 && c <= 0x7E) || c >= 0x80) d.fluxo = Fluxo::texto;
                }
                break;
            case Fluxo::cadeia:
                if (c == 0x07 || c == can || c == sub)
                    d.fluxo = Fluxo::texto;
                else if (c == esc)
                    d.fluxo = Fluxo::escapeNaCadeia;
                break;
            case Fluxo::escapeNaCadeia:
                // ESC \ ends the string; any other escape ends it and starts anew.
                d.fluxo = Fluxo::escape;
                if (c == u'\\')
                    d.fluxo = Fluxo::texto;
                else
                    denovo = true;
                break;
            }
        }
        if (manter) saida.push_back(c);
    }
    return QString::fromUcs4(saida.data(), qsizetype(saida.size())).toUtf8();
}

} // namespace

EmuladorDeTerminal::EmuladorDeTerminal(int colunas, int linhas, int rolagem)
    : _d(std::make_unique<Interno>()), _colunas(std::max(colunas, kMenosColunas)),
      _linhas(std::max(linhas, kMenosLinhas)) {
    _d->rolagem = rolagem;
    _d->vt = vterm_new(_linhas, _colunas);
    vterm_set_utf8(_d->vt, 1);
    _d->tela = vterm_obtain_screen(_d->vt);
    _d->callbacks.sb_pushline = &empurrarLinha;
    _d->callbacks.settermprop = &mudouPropriedade;
    vterm_screen_set_callbacks(_d->tela, &_d->callbacks, _d.get());
    vterm_screen_reset(_d->tela, 1);
}

EmuladorDeTerminal::~EmuladorDeTerminal() {
    vterm_free(_d->vt);
}

void EmuladorDeTerminal::escrever(const QString& texto) {
    const QByteArray bytes = comRepeticaoSegura(*_d, texto);
    vterm_input_write(_d->vt, bytes.constData(), size_t(bytes.size()));
    _avisar();
}

void EmuladorDeTerminal::limpar() {
    // Every line there was goes: the next ones get numbers never used.
    _d->descartadas += qint64(_d->passadas.size()) + _linhas;
    _d->passadas.clear();
    _d->passadasComCores.clear();
    vterm_screen_reset(_d->tela, 1);
    colocarCursor(0, 0);
}

int EmuladorDeTerminal::ouvir(std::function<void()> ouvinte) {
    const int id = ++_proximoOuvinte;
    _ouvintes.emplace_back(id, std::move(ouvinte));
    return id;
}

void EmuladorDeTerminal::deixarDeOuvir(int id) {
    std::erase_if(_ouvintes, [id](const auto& o) { return o.first == id; });
}

void EmuladorDeTerminal::_avisar() {
    // A listener may stop listening (or start another) while being told.
    const auto ouvintes = _ouvintes;
    for (const auto& [id, ouvinte] : ouvintes)
        if (ouvinte) ouvinte();
}

void EmuladorDeTerminal::colocarCursor(int linha, int coluna) {
    escrever(QStringLiteral("\x1b[%1;%2H").arg(linha + 1).arg(coluna + 1));
}

void EmuladorDeTerminal::redimensionar(int colunas, int linhas) {
    _colunas = std::max(colunas, kMenosColunas);
    _linhas = std::max(linhas, kMenosLinhas);
    vterm_set_size(_d->vt, _linhas, _colunas);
    // The scrolling region goes back to the whole screen, as a resize does in xterm: libvterm
    // keeps a region taller than the new screen and writes past its rows on the next line
    // feeds. Setting the region homes the cursor, so it is put back where it was.
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(_d->vt), &cursor);
    // CAN first: a sequence of the shell's left open by the resize ends there, so the two
    // below are read as sequences of their own.
    const QByteArray margens = "\x18\x1b[r\x1b[" + QByteArray::number(cursor.row + 1) + ';' +
                               QByteArray::number(cursor.col + 1) + 'H';
    vterm_input_write(_d->vt, margens.constData(), size_t(margens.size()));
    if (aoRedimensionar) aoRedimensionar(_colunas, _linhas);
    _avisar();
}

bool EmuladorDeTerminal::digitar(const QString& texto) {
    if (!aoDigitar) return false;
    aoDigitar(texto);
    return true;
}

bool EmuladorDeTerminal::colar(const QString& texto) {
    if (!aoDigitar) return false;
    QString normal = texto;
    normal.replace(u"\r\n"_s, u"\n"_s);
    normal.replace(u'\r', u'\n');
    QStringList linhas;
    for (const QString& linha : normal.split(u'\n')) {
        QStringList partes;
        for (const QString& parte : linha.split(u'\t'))
            partes << entrada_shell::semControles(parte);
        linhas << partes.join(u'\t');
    }
    const QString limpo = linhas.join(u'\r');
    if (limpo.isEmpty()) return false;
    // libvterm writes the paste's opening only while the program has bracketed paste on:
    // whatever it holds of earlier answers is dropped first, then the opening is read back.
    char resto[256];
    while (vterm_output_read(_d->vt, resto, sizeof resto) > 0) {
    }
    vterm_keyboard_start_paste(_d->vt);
    char abertura[16];
    const bool protegida = vterm_output_read(_d->vt, abertura, sizeof abertura) > 0;
    aoDigitar(protegida ? u"\x1b[200~"_s + limpo + u"\x1b[201~"_s : limpo);
    return true;
}

QStringList EmuladorDeTerminal::linhasDeTexto() const {
    QStringList linhas;
    for (const auto& l : _d->passadas)
        linhas << textoDasCelulas(l);
    for (int r = 0; r < _linhas; ++r) {
        std::vector<VTermScreenCell> celulas(static_cast<size_t>(_colunas));
        for (int c = 0; c < _colunas; ++c)
            vterm_screen_get_cell(_d->tela, VTermPos{r, c}, &celulas[size_t(c)]);
        linhas << textoDasCelulas(celulas);
    }
    while (!linhas.isEmpty() && linhas.back().isEmpty())
        linhas.removeLast();
    return linhas;
}

namespace {
// The cells of line `i` (the scroll-back first, then the screen's rows).
std::vector<VTermScreenCell> celulasDaLinha(const EmuladorDeTerminal::Interno& d, int colunas, qsizetype i) {
    const qsizetype passadas = qsizetype(d.passadas.size());
    if (i < passadas) return d.passadas[size_t(i)];
    std::vector<VTermScreenCell> celulas(static_cast<size_t>(colunas));
    const int r = int(i - passadas);
    for (int c = 0; c < colunas; ++c)
        vterm_screen_get_cell(d.tela, VTermPos{r, c}, &celulas[size_t(c)]);
    return celulas;
}
} // namespace

qsizetype EmuladorDeTerminal::_totalSemBrancos() const {
    qsizetype total = qsizetype(_d->passadas.size()) + _linhas;
    while (total > 0 && textoDasCelulas(celulasDaLinha(*_d, _colunas, total - 1)).isEmpty())
        --total;
    return total;
}

QStringList EmuladorDeTerminal::ultimasLinhasDeTexto(qsizetype ultimas, qsizetype* inicioDado) const {
    const qsizetype total = _totalSemBrancos();
    const qsizetype inicio = std::max<qsizetype>(0, total - std::max<qsizetype>(0, ultimas));
    if (inicioDado) *inicioDado = inicio;
    QStringList linhas;
    linhas.reserve(total - inicio);
    for (qsizetype i = inicio; i < total; ++i)
        linhas << textoDasCelulas(celulasDaLinha(*_d, _colunas, i));
    return linhas;
}

QList<LinhaComCores> EmuladorDeTerminal::linhasComCores(qsizetype ultimas, qsizetype* inicioDado) const {
    // The same lines as linhasDeTexto: the scroll-back, the screen, trailing blank lines dropped.
    const qsizetype total = _totalSemBrancos();
    const qsizetype inicio = std::max<qsizetype>(0, total - std::max<qsizetype>(0, ultimas));
    if (inicioDado) *inicioDado = inicio;
    QList<LinhaComCores> linhas;
    linhas.reserve(total - inicio);
    const qsizetype passadas = qsizetype(_d->passadas.size());
    for (qsizetype i = inicio; i < total; ++i) {
        if (i >= passadas) {
            linhas << trechosDasCelulas(celulasDaLinha(*_d, _colunas, i));
            continue;
        }
        std::optional<LinhaComCores>& feita = _d->passadasComCores[size_t(i)];
        if (!feita) feita = trechosDasCelulas(_d->passadas[size_t(i)]);
        linhas << *feita;
    }
    return linhas;
}

qint64 EmuladorDeTerminal::numeroDaPrimeiraLinha() const {
    return _d->descartadas;
}

int EmuladorDeTerminal::linhasNaRolagem() const {
    return int(_d->passadas.size());
}

EmuladorDeTerminal::Cursor EmuladorDeTerminal::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(_d->vt), &pos);
    return Cursor{int(_d->passadas.size()) + pos.row, pos.col, _d->cursorVisivel};
}

std::optional<int> EmuladorDeTerminal::corDe(const QString& trecho) const {
    for (int r = _linhas - 1; r >= 0; --r) {
        std::vector<VTermScreenCell> celulas(static_cast<size_t>(_colunas));
        for (int c = 0; c < _colunas; ++c)
            vterm_screen_get_cell(_d->tela, VTermPos{r, c}, &celulas[size_t(c)]);
        const qsizetype onde = textoDasCelulas(celulas).lastIndexOf(trecho);
        if (onde < 0) continue;
        const VTermScreenCell& cel = celulas[size_t(onde)];
        if (VTERM_COLOR_IS_DEFAULT_FG(&cel.fg) || !VTERM_COLOR_IS_INDEXED(&cel.fg)) return std::nullopt;
        return int(cel.fg.indexed.idx);
    }
    return std::nullopt;
}
