/*
 * Offers suggestions while the person types in the composer and writes the chosen one into the
 * text. A text change goes through `_seguirTexto` to `_seguir`, which may wait for the project
 * map, then to `_definirMenu` and `_desenharLista`. Keys caught on the focus widget and presses on
 * a tile both end in `escolher`. `_geracao` ties this together: a text change, another project, a
 * choice or Escape raises it, and a lookup that wakes with an older number drops its result. The
 * widget itself has no height; the visible list is a frame owned by the window.
 */
#include "ui/chat/menu_de_atalhos.h"

#include "core/base/assincrono.h"
#include "core/indice/mencoes_do_projeto.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/chat/mencoes_compositor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Bounds in pixels for the free space in `_posicionarLista`; a longer list scrolls.
constexpr int kAlturaMaxima = 232;
constexpr int kAlturaMinima = 48;

QString iconeDaSugestao(const SugestaoDoCompositor& s) {
    switch (s.tipo) {
    case TipoSugestao::comando:
        return u"raio"_s;
    case TipoSugestao::arquivo:
        return u"documento"_s;
    case TipoSugestao::simbolo:
        return u"chaves"_s;
    case TipoSugestao::mencao:
        // A mention suggestion may come without its mention, and then gets the plain link icon.
        return s.mencao ? mencoes_compositor::iconeDoTipo(s.mencao->tipo) : u"link"_s;
    }
    return {};
}

// One tile of the list; a press chooses it.
class BlocoDaSugestao : public QWidget {
public:
    // The highlight is fixed at construction, so moving the selection means building the tiles
    // again.
    BlocoDaSugestao(const SugestaoDoCompositor& s, bool destacado, std::function<void()> escolher)
        : _escolher(std::move(escolher)) {
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        setObjectName(u"sugestao"_s);
        setCursor(Qt::PointingHandCursor);
        const tema::Cores& cores = tema::atual().cores();
        setStyleSheet(u"QWidget#sugestao { background: %1; border-radius: 8px; }"_s.arg(
            destacado ? tema::css(cores.foco) : u"transparent"_s));
        auto* linha = new QHBoxLayout(this);
        linha->setContentsMargins(10, 5, 10, 5);
        linha->setSpacing(10);
        auto* icone = new QLabel;
        icone->setPixmap(
            recursos::iconeDaInterface(iconeDaSugestao(s), cores.naSuperficieVariante).pixmap(18, 18));
        icone->setFixedSize(18, 18);
        linha->addWidget(icone, 0, Qt::AlignVCenter);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        QLabel* titulo = componentes::rotuloDeTexto();
        QFont ft = tema::atual().fonte(tema::Papel::corpo);
        ft.setPixelSize(13);
        titulo->setFont(ft);
        // The text is cut at a fixed 520 pixels, whatever the width of the list.
        titulo->setText(QFontMetrics(ft).elidedText(s.titulo, Qt::ElideRight, 520));
        titulo->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cores.naSuperficie)));
        textos->addWidget(titulo);
        if (!s.detalhe.isEmpty()) {
            QLabel* detalhe = componentes::rotuloDeTexto();
            QFont fd = tema::atual().fonte(tema::Papel::legenda);
            fd.setPixelSize(11);
            detalhe->setFont(fd);
            detalhe->setText(QFontMetrics(fd).elidedText(s.detalhe, Qt::ElideRight, 520));
            detalhe->setStyleSheet(
                u"color: %1; background: transparent;"_s.arg(tema::css(cores.naSuperficieVariante)));
            textos->addWidget(detalhe);
        }
        linha->addLayout(textos, 1);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && _escolher) _escolher();
    }

private:
    std::function<void()> _escolher;
};

} // namespace

MenuDeAtalhos::MenuDeAtalhos(EntradaComMencoes* entrada, QWidget* foco, ComandosSalvos& comandos,
                             AnfitriaoDasMencoes& mencoes, QWidget* pai)
    : QWidget(pai), _comandos(comandos), _mencoes(mencoes) {
    setObjectName(u"menu-de-atalhos"_s);
    // Zero height keeps the composer's layout from moving when suggestions appear; the widget
    // serves as the anchor for the list's position.
    setFixedHeight(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    definirEntrada(entrada);
    definirFoco(foco);
    // The lambda takes its data as parameters because a coroutine copies those into its frame,
    // while captures would die with the temporary lambda at the first suspension. `comandos` is
    // still a reference and must outlive the load.
    assincrono::soltar(
        [](ComandosSalvos& comandos, std::optional<Projeto> p) -> QCoro::Task<> {
            co_await comandos.carregar(p);
        }(_comandos, _projeto),
        u"[atalhos] comandos: "_s);
}

MenuDeAtalhos::~MenuDeAtalhos() {
    if (_foco) _foco->removeEventFilter(this);
    // The list is a child of the window and would otherwise stay behind when this widget goes.
    if (_lista) _lista->deleteLater();
}

void MenuDeAtalhos::definirFoco(QWidget* foco) {
    if (_foco == foco) return;
    // The filter leaves the old widget first, so only the current one drives the menu by keys.
    if (_foco) _foco->removeEventFilter(this);
    _foco = foco;
    if (_foco) _foco->installEventFilter(this);
}

void MenuDeAtalhos::definirEntrada(EntradaComMencoes* entrada) {
    if (_entrada == entrada) return;
    // Only the stored connection is cut, so other listeners of that input are not affected.
    disconnect(_ouvinte);
    _entrada = entrada;
    if (_entrada) _ouvinte = connect(_entrada, &EntradaComMencoes::mudou, this, &MenuDeAtalhos::_seguirTexto);
}

void MenuDeAtalhos::definirProjeto(const std::optional<Projeto>& projeto) {
    const QString antes = _projeto ? _projeto->identidadeEstavel() : QString();
    const QString depois = projeto ? projeto->identidadeEstavel() : QString();
    // Stored before the comparison, so other changed fields of the same project are kept while its
    // map and menu stay valid.
    _projeto = projeto;
    if (antes == depois) return;
    _mapa.reset();
    _identidadeDoMapa.clear();
    _mapaCarregado = false;
    // Outdates a lookup still waiting for the previous project's map, which would otherwise be
    // stored as the new one's.
    ++_geracao;
    _definirMenu({});
    assincrono::soltar(
        [](ComandosSalvos& comandos, std::optional<Projeto> p) -> QCoro::Task<> {
            co_await comandos.carregar(p);
        }(_comandos, projeto),
        u"[atalhos] comandos: "_s);
}

void MenuDeAtalhos::_seguirTexto() {
    if (!_entrada) return;
    // Raised before the cursor check, so even an invalid cursor cancels the lookups under way.
    const quint64 g = ++_geracao;
    const int cursor = _entrada->cursor();
    if (cursor < 0 || cursor > _entrada->texto().size()) {
        if (!_menu.vazio()) _definirMenu({});
        return;
    }
    assincrono::soltar(_seguir(g, cursor), u"[atalhos] menu: "_s);
}

QCoro::Task<> MenuDeAtalhos::_seguir(quint64 geracao, int cursor) {
    QPointer<MenuDeAtalhos> eu = this;
    // Matches an "@" at the start or after white space, with no space or second "@" up to the
    // cursor. "veja @src" matches; "a@b" does not.
    static const QRegularExpression arroba(u"(^|\\s)@[^\\s@]*$"_s);
    const QString texto = _entrada->texto();
    const QString identidade = _projeto ? _projeto->identidadeEstavel() : QString();
    // The map is loaded only when a mention is being typed, and then reused for the next letters
    // while the project identity stays the same.
    if (arroba.match(texto.left(cursor)).hasMatch() && (!_mapaCarregado || _identidadeDoMapa != identidade)) {
        std::optional<MapaDoProjeto> mapa;
        if (_projeto) {
            try {
                // Copies, because `_projeto` and `_conversaId` can change while the map is being
                // built.
                const Projeto projeto = *_projeto;
                const QString conversa = _conversaId;
                mapa = co_await MencoesDoProjeto::mapear(_mencoes, projeto, conversa);
            } catch (...) {
                // A failed load counts as an empty map and is still marked as loaded below, so it
                // is not tried again at each letter. Suggestions then go on without the map.
                mapa.reset();
            }
        }
        if (!eu || geracao != _geracao) co_return;
        _mapa = std::move(mapa);
        _identidadeDoMapa = identidade;
        _mapaCarregado = true;
    }
    // Also covers the path that did not wait, and an input removed meanwhile. Since the generation
    // is unchanged, `cursor` still belongs to the text read below.
    if (!eu || geracao != _geracao || !_entrada) co_return;
    const QList<MencaoPrompt> extras = _extras ? _extras() : QList<MencaoPrompt>{};
    _definirMenu(AtalhosDoCompositor::sugerir(_comandos.itens(), cursor, extras, _mapa ? &*_mapa : nullptr,
                                              _entrada->texto()));
}

void MenuDeAtalhos::_definirMenu(MenuDoCompositor menu) {
    _menu = std::move(menu);
    // A new menu starts at its first suggestion, so an index from a longer list cannot remain.
    _selecionado = 0;
    _desenharLista();
}

void MenuDeAtalhos::escolher(int indice) {
    // The index may be out of date: a tile's choice arrives one event loop turn later, when the
    // menu may already be shorter or empty.
    if (!_entrada || indice < 0 || indice >= _menu.sugestoes.size()) return;
    // A copy, because changing the text can replace `_menu` before this method ends.
    const SugestaoDoCompositor s = _menu.sugestoes[indice];
    const QString texto = _entrada->texto();
    if (s.mencao) {
        // At the limit the choice is ignored and the menu stays open.
        if (_entrada->mencoes().size() >= EntradaComMencoes::kMaximoDeMencoes) return;
        // The clamps keep both positions inside the present text and in order. With "veja @src",
        // `inicio` 5 and `cursor` 9, the fragment is cut, "veja " remains and the cursor goes to
        // 5; the mention itself is added to the input separately.
        const int inicio = std::clamp(_menu.inicio, 0, int(texto.size()));
        const int fim = std::clamp(_menu.cursor, inicio, int(texto.size()));
        const QString novo = texto.left(inicio) + texto.mid(fim);
        _entrada->adicionar(*s.mencao);
        _entrada->definirValor(novo, inicio);
    } else {
        const AtalhosDoCompositor::TextoAplicado a = AtalhosDoCompositor::aplicar(texto, _menu, s);
        _entrada->definirValor(a.texto, a.cursor);
    }
    // Comes after the text change, so a lookup which that change started and which is still
    // waiting cannot reopen the menu.
    ++_geracao;
    _definirMenu({});
}

bool MenuDeAtalhos::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != _foco || evento->type() != QEvent::KeyPress || _menu.vazio())
        return QWidget::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    // Repeats from a held key are not used here and go on to the input.
    if (tecla->isAutoRepeat()) return false;
    const int n = int(_menu.sugestoes.size());
    switch (tecla->key()) {
    case Qt::Key_Escape:
        // Without this, a lookup still waiting would bring the menu back right after Escape.
        ++_geracao;
        _definirMenu({});
        return true;
    case Qt::Key_Down:
        _selecionado = (_selecionado + 1) % n;
        _desenharLista();
        return true;
    case Qt::Key_Up:
        // Adding `n` avoids a negative remainder: from 0 with 3 suggestions, (0 - 1 + 3) % 3 gives
        // 2, the last one.
        _selecionado = (_selecionado - 1 + n) % n;
        _desenharLista();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift with Enter is left to the input; plain Enter is consumed, so it chooses and does
        // not reach the text.
        if (tecla->modifiers() & Qt::ShiftModifier) return false;
        escolher(_selecionado);
        return true;
    default:
        return false;
    }
}

void MenuDeAtalhos::_desenharLista() {
    if (_menu.vazio()) {
        if (_lista) _lista->hide();
        return;
    }
    QWidget* janela = window();
    // Without a surrounding window there is nothing to hold the list, so it is not drawn.
    if (!janela || janela == this) return;
    if (!_lista) {
        // Created once and then only hidden and refilled. The window as parent lets it extend
        // beyond this widget's zero height.
        _lista = new QFrame(janela);
        _lista->setObjectName(u"lista-de-atalhos"_s);
        _lista->setAttribute(Qt::WA_StyledBackground);
        auto* coluna = new QVBoxLayout(_lista);
        coluna->setContentsMargins(6, 6, 6, 6);
        coluna->setSpacing(0);
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setStyleSheet(u"background: transparent;"_s);
        auto* conteudo = new QWidget;
        _itens = new QVBoxLayout(conteudo);
        _itens->setContentsMargins(0, 0, 0, 0);
        _itens->setSpacing(0);
        rolagem->setWidget(conteudo);
        coluna->addWidget(rolagem);
    }
    const tema::Cores& cores = tema::atual().cores();
    // Set at each drawing, so the list takes the colours of the current theme.
    _lista->setStyleSheet(
        u"QFrame#lista-de-atalhos { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            tema::css(cores.dialogo), tema::css(cores.cartaoBorda)));
    // `takeAt` hands over the layout item, which must be deleted here; its widget is deleted
    // separately. The stretch has no widget, hence the test.
    while (QLayoutItem* item = _itens->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (int i = 0; i < _menu.sugestoes.size(); ++i) {
        QPointer<MenuDeAtalhos> eu = this;
        _itens->addWidget(new BlocoDaSugestao(_menu.sugestoes[i], i == _selecionado, [eu, i] {
            // Chosen after the press is handled: the tile is rebuilt by the choice.
            QTimer::singleShot(0, eu, [eu, i] {
                if (eu) eu->escolher(i);
            });
        }));
    }
    _itens->addStretch();
    // Needs the new tiles in place, since the height is the sum of their size hints.
    _posicionarLista();
    _lista->show();
    _lista->raise();
}

void MenuDeAtalhos::_posicionarLista() {
    if (!_lista) return;
    QWidget* janela = window();
    // Position of this widget inside the window; fixed values stand in while it is not visible.
    const int y = isVisible() ? mapTo(janela, QPoint(0, 0)).y() : 300;
    const int x = isVisible() ? mapTo(janela, QPoint(0, 0)).x() : 0;
    // With less than 100 pixels above, the list opens downwards.
    const bool paraBaixo = y < 100;
    const int espaco = paraBaixo ? janela->height() - y - 8 : y - 8;
    const int maxima = std::clamp(espaco, kAlturaMinima, kAlturaMaxima);
    // The 12 pixels are the list's top and bottom margins, 6 each. With `y` 150 and three tiles of
    // 40, the wanted 132 fits the 142 available, and the top lands at 150 - 132 - 6 = 12.
    int desejada = 12;
    for (int i = 0; i < _itens->count(); ++i)
        if (QWidget* w = _itens->itemAt(i)->widget()) desejada += w->sizeHint().height();
    const int altura = std::min(desejada, maxima);
    const int largura = std::max(120, width() - 16);
    _lista->setGeometry(x + 8, paraBaixo ? y : y - altura - 6, largura, altura);
}
