#include "core/terminal/emulador.h"

#include <vterm.h>

#include <deque>
#include <vector>

struct EmuladorDeTerminal::Interno {
    VTerm* vt = nullptr;
    VTermScreen* tela = nullptr;
    int rolagem = 8'000;
    std::deque<std::vector<VTermScreenCell>> passadas; // scrolled-off lines, oldest first
    VTermScreenCallbacks callbacks{};
};

namespace {

int empurrarLinha(int colunas, const VTermScreenCell* celulas, void* usuario) {
    auto* d = static_cast<EmuladorDeTerminal::Interno*>(usuario);
    d->passadas.emplace_back(celulas, celulas + colunas);
    while (int(d->passadas.size()) > d->rolagem)
        d->passadas.pop_front();
    return 1;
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

} // namespace

EmuladorDeTerminal::EmuladorDeTerminal(int colunas, int linhas, int rolagem)
    : _d(std::make_unique<Interno>()), _colunas(colunas), _linhas(linhas) {
    _d->rolagem = rolagem;
    _d->vt = vterm_new(linhas, colunas);
    vterm_set_utf8(_d->vt, 1);
    _d->tela = vterm_obtain_screen(_d->vt);
    _d->callbacks.sb_pushline = &empurrarLinha;
    vterm_screen_set_callbacks(_d->tela, &_d->callbacks, _d.get());
    vterm_screen_reset(_d->tela, 1);
}

EmuladorDeTerminal::~EmuladorDeTerminal() {
    vterm_free(_d->vt);
}

void EmuladorDeTerminal::escrever(const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    vterm_input_write(_d->vt, bytes.constData(), size_t(bytes.size()));
    _avisar();
}

void EmuladorDeTerminal::limpar() {
    _d->passadas.clear();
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
    _colunas = colunas;
    _linhas = linhas;
    vterm_set_size(_d->vt, linhas, colunas);
    if (aoRedimensionar) aoRedimensionar(colunas, linhas);
    _avisar();
}

bool EmuladorDeTerminal::digitar(const QString& texto) {
    if (!aoDigitar) return false;
    aoDigitar(texto);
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
