/*
 * Turns plain data about MCP servers and store items into texts, colours and widgets. The
 * functions in linhas_mcp decide the words, icon names and colour kinds without touching a widget,
 * and the constructors below call them once and lay out the result. A row reports what was pressed
 * through its signals, while a store card holds a callback and runs it itself. A card also opens
 * the details dialog, which only records that its action was asked for; the card reads that when
 * the dialog finishes and then queues the callback.
 */
#include "ui/mcp/linhas_mcp.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace linhas_mcp {

// The error state leaves the switch and shares the final return, so a value outside the
// enumerators would also read as an error instead of passing for a healthy state.
CorDaSituacao corDoEstado(EstadoMcp estado) {
    switch (estado) {
    case EstadoMcp::desligado:
    case EstadoMcp::incompativel:
        return CorDaSituacao::apagada;
    case EstadoMcp::conectando:
        return CorDaSituacao::ambar;
    case EstadoMcp::pronto:
        return CorDaSituacao::verde;
    case EstadoMcp::erro:
        break;
    }
    return CorDaSituacao::erro;
}

// Muted and error come from the current theme at the moment of the call, while amber and green are
// fixed and look the same in every theme. A caller that keeps the returned colour keeps it through
// a later theme change.
QColor corDe(CorDaSituacao cor) {
    const tema::Cores& c = tema::atual().cores();
    switch (cor) {
    case CorDaSituacao::apagada:
        return c.naSuperficieVariante;
    case CorDaSituacao::ambar:
        return QColor(0xFFD97706);
    case CorDaSituacao::verde:
        return QColor(0xFF16A34A);
    case CorDaSituacao::erro:
        break;
    }
    return c.erro;
}

namespace {
// The singular is used for exactly 1, so zero reads "0 ferramentas".
QString contagem(qsizetype ferramentas) {
    return QString::number(ferramentas) + u' ' +
           (ferramentas == 1 ? idioma::t(u"ferramenta"_s) : idioma::t(u"ferramentas"_s));
}
} // namespace

// Collects the parts in display order and joins them at the end. An exclusive server that is ready
// with 3 tools and 2 optional resources gives "Uso exclusivo · 3 ferramentas · 2 opcionais" in
// green.
Subtitulo subtituloDaLinha(const DadosDaLinha& d) {
    QStringList partes;
    if (d.servidor.exclusivo) partes << idioma::t(u"Uso exclusivo"_s);
    // The flag alone is not enough: the new version is read from the item, so without one the row
    // falls back to showing its state.
    const bool atualizacao = d.atualizacao && d.item;
    // Set when the state text is itself the tool count, so the count is not added a second time
    // further down.
    bool contou = false;
    if (atualizacao) {
        const QString instalada = d.servidor.versaoCatalogo.trimmed();
        // Reads like "Atualização · 1.2.0 → 1.3.0". A blank installed version shows as "?", which
        // keeps the arrow from starting at nothing.
        partes << idioma::t(u"Atualização"_s) + u" · "_s + (instalada.isEmpty() ? u"?"_s : instalada) +
                      u" → "_s + d.item->versaoNpm;
    } else if (!d.estado) {
        partes << (d.servidor.ligado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s));
    } else {
        switch (*d.estado) {
        case EstadoMcp::desligado:
            partes << idioma::t(u"Desligado"_s);
            break;
        case EstadoMcp::incompativel:
            partes << idioma::t(u"Incompatível neste aparelho · requer o computador onde foi instalado"_s);
            break;
        case EstadoMcp::conectando:
            partes << idioma::t(u"Conectando…"_s);
            break;
        case EstadoMcp::pronto:
            partes << contagem(d.ferramentas);
            contou = true;
            break;
        case EstadoMcp::erro:
            // The registry's own words for what failed, as they are.
            partes << d.erro;
            break;
        }
    }
    // Reached with a count still to show when an update replaced the state or the state is not
    // ready: a server that is off with 5 known tools reads "Desligado · 5 ferramentas". With no
    // state at all, the switch must be on. A zero is left out here, though a ready server has
    // already shown its own "0 ferramentas".
    if (!contou && d.ferramentas > 0 && (d.estado || d.servidor.ligado)) partes << contagem(d.ferramentas);
    if (d.opcionais > 0) partes << QString::number(d.opcionais) + u' ' + idioma::t(u"opcionais"_s);
    // A part can be empty, for example an error state with no message. Dropping it before the join
    // avoids a stray separator; if nothing is left the text is empty and the row hides the label.
    partes.removeAll(QString());
    // An update on offer outranks the state, so even a ready server turns to the error colour. An
    // unknown state stays muted, whether the switch is on or off.
    const CorDaSituacao cor = atualizacao ? CorDaSituacao::erro
                              : d.estado  ? corDoEstado(*d.estado)
                                          : CorDaSituacao::apagada;
    return {partes.join(u" · "_s), cor};
}

// Each value becomes the argument of the row's "pedido" signal and part of the action's object
// name, so changing one affects whoever listens for it. The texts are translated and must not be
// used as keys.
QList<EntradaDoMenu> entradasDoMenu(const DadosDaLinha& d) {
    QList<EntradaDoMenu> r{{u"ver"_s, idioma::t(u"Detalhes e recursos"_s)},
                           {u"renomear"_s, idioma::t(u"Renomear"_s)}};
    // Comparing the optional directly is false when it is empty, so an unknown state offers no
    // reconnection. A reference to a process on another computer gets none either.
    if (d.estado == EstadoMcp::erro && !d.servidor.referenciaLocal)
        r << EntradaDoMenu{u"reconectar"_s, idioma::t(u"Reconectar"_s)};
    if (d.atualizacao && d.item) r << EntradaDoMenu{u"atualizar"_s, idioma::t(u"Atualizar"_s)};
    r << EntradaDoMenu{u"remover"_s, idioma::t(u"Remover"_s)};
    return r;
}

// The need for configuration is tested first, so a local command that needs setting up reads
// "Configurar" and not "Instalar".
QString rotuloDaAcao(const ItemDaLojaMcp& item) {
    if (item.exigeConfiguracao) return idioma::t(u"Configurar"_s);
    return item.local() ? idioma::t(u"Instalar"_s) : idioma::t(u"Conectar"_s);
}

// Availability is decided first, then whether there is an action, then the reason for having none.
// `motivo` is therefore read only for an available item without an action, and an empty one falls
// back to the text about incompatibility.
AparenciaDoCartao aparenciaDoCartao(const ItemDaLojaMcp& item, bool comAcao, const QString& motivo) {
    const QString estado = item.estado();
    // An unreviewed item counts as available and can carry an action; the card adds its own
    // warning for it.
    const bool disponivel = estado == u"disponivel" || estado == QStringView(mcp_loja::kNaoRevisado);
    if (!disponivel) return {idioma::t(u"Em implementação"_s), u"relogio"_s, idioma::t(u"Em breve"_s)};
    const QString ferramentas = QString::number(item.ferramentas.size()) + u' ' + idioma::t(u"ferramentas"_s);
    if (comAcao)
        return {ferramentas, item.exigeConfiguracao ? u"ajustes"_s : u"adicionar"_s, rotuloDaAcao(item)};
    return {ferramentas, u"info"_s, motivo.isEmpty() ? idioma::t(u"Incompatível neste aparelho"_s) : motivo};
}

QString linhaDaRevisao(const ItemDaLojaMcp& item) {
    QString r = idioma::t(u"Revisado por"_s) + u' ' + item.revisor;
    if (!item.revisadoEm.isEmpty()) r += u" · "_s + item.revisadoEm;
    return r;
}

} // namespace linhas_mcp

namespace {

// The rounded square of a row or card: the kind's icon, and for a server the state's dot at the
// lower right and, with an update on offer, a "!" at the upper left.
class Quadrado : public QWidget {
public:
    // The widget is 4 pixels larger than the square it draws, which leaves a 2 pixel margin on
    // each side for the marks: a side of 32 makes a 36 pixel widget.
    Quadrado(int lado, QString icone, QColor corDoIcone, std::optional<QColor> ponto, bool marca)
        : _icone(std::move(icone)), _corDoIcone(corDoIcone), _ponto(ponto), _marca(marca) {
        setFixedSize(lado + 4, lado + 4);
    }

protected:
    // The square, the ring and the "!" take the theme's colours at each repaint, but the icon's
    // and the dot's colours stay as they were given to the constructor.
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caixa(2, 2, width() - 4, height() - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(c.containerMaisAlto);
        p.drawRoundedRect(caixa, 8, 8);
        // The icon takes 55% of the box, cut to whole pixels: a 32 pixel box gives 17 and a 30
        // pixel box gives 16. Half of that is then subtracted from the centre to place it.
        const int lado = int(caixa.width() * 0.55);
        const QPixmap figura = recursos::iconeDaInterface(_icone, _corDoIcone).pixmap(lado, lado);
        p.drawPixmap(QPointF(caixa.center().x() - lado / 2.0, caixa.center().y() - lado / 2.0), figura);
        if (_ponto) {
            const QRectF bola(caixa.right() - 7, caixa.bottom() - 7, 7, 7);
            // The outline in the background colour separates the dot from the square. Half of its
            // 1.5 width falls outside the dot, which the 2 pixel margin has room for.
            p.setPen(QPen(c.fundo, 1.5));
            p.setBrush(*_ponto);
            p.drawEllipse(bola);
        }
        if (_marca) {
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(c.erro);
            p.drawText(QRectF(0, 0, 10, 12), Qt::AlignCenter, u"!"_s);
        }
    }

private:
    QString _icone;
    QColor _corDoIcone;
    std::optional<QColor> _ponto;
    bool _marca;
};

QToolButton* botaoColorido(const QString& icone, const QString& dica, const QColor& cor) {
    QToolButton* b = componentes::botaoDeIcone(icone, dica);
    b->setIcon(recursos::iconeDaInterface(icone, cor));
    return b;
}

// Only the row itself: a press on one of its controls is that control's.
bool tocouNoFundo(QWidget* dono, QMouseEvent* e) {
    // A release can arrive after the pointer has left the widget, since the press keeps the mouse.
    // Checking the position lets someone cancel a tap by moving away before letting go.
    if (e->button() != Qt::LeftButton || !dono->rect().contains(e->position().toPoint())) return false;
    QWidget* sob = dono->childAt(e->position().toPoint());
    // Climbs from the deepest child to the owner, so something nested inside a button still counts
    // as the button. Disabled buttons count too: a tap on a locked switch does not open the
    // details.
    for (QWidget* w = sob; w && w != dono; w = w->parentWidget())
        if (qobject_cast<QAbstractButton*>(w)) return false;
    return true;
}

} // namespace

// Everything is worked out once from `_d`, since `dados` has been moved from by the time the body
// runs. Nothing here refreshes the widgets afterwards, so a changed server needs a new row.
LinhaDoServidorMcp::LinhaDoServidorMcp(linhas_mcp::DadosDaLinha dados, bool comChave, QWidget* pai)
    : QFrame(pai), _d(std::move(dados)) {
    const tema::Cores& c = tema::atual().cores();
    const ServidorMcp& s = _d.servidor;
    setObjectName(u"mcp-servidor-slim-"_s + s.slug());
    setProperty("papel", u"cartao"_s);
    setCursor(Qt::PointingHandCursor);
    const linhas_mcp::Subtitulo sub = linhas_mcp::subtituloDaLinha(_d);
    const QColor corDaSituacao = linhas_mcp::corDe(sub.cor);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    // A reference to another computer's process is drawn as a command too, even though it does not
    // run here.
    const bool comando = s.local() || s.referenciaLocal;
    // The icon has its full colour only for a server that is switched on and is not such a
    // reference. The dot uses the same colour as the subtitle, so the two cannot disagree.
    auto* quadrado = new Quadrado(32, comando ? u"terminal"_s : u"link"_s,
                                  s.ligado && !s.referenciaLocal ? c.naSuperficie : c.naSuperficieVariante,
                                  corDaSituacao, _d.atualizacao && _d.item);
    quadrado->setObjectName(u"quadrado"_s);
    linha->addWidget(quadrado, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* nome = componentes::textoSimples(s.nome, tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    // Ignored discards the label's width hint, so a long name cannot force the row wider than the
    // list. The status line below does the same.
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(nome);
    QLabel* situacao =
        componentes::textoSimples(sub.texto, tema::tamanhoDe(tema::Papel::subtituloDeLista), corDaSituacao);
    // The name follows the colour and not the state, so a row with an update on offer is also
    // called "situacao-erro".
    situacao->setObjectName(sub.cor == linhas_mcp::CorDaSituacao::erro ? u"situacao-erro"_s : u"situacao"_s);
    situacao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // One line: the whole text is in its tooltip.
    situacao->setToolTip(componentes::dicaLiteral(sub.texto));
    situacao->setVisible(!sub.texto.isEmpty());
    textos->addWidget(situacao);
    linha->addLayout(textos, 1);
    textos->setAlignment(Qt::AlignVCenter);
    // The same condition controls the "!" on the square, the subtitle and the menu entry. This
    // button sends the same value as that entry, so one handler serves both.
    if (_d.atualizacao && _d.item) {
        QToolButton* atualizar = botaoColorido(u"atualizar"_s, idioma::t(u"Atualizar"_s), c.erro);
        atualizar->setObjectName(u"atualizar"_s);
        connect(atualizar, &QToolButton::clicked, this, [this] { Q_EMIT pedido(u"atualizar"_s); });
        linha->addWidget(atualizar, 0, Qt::AlignVCenter);
    }
    if (comChave) {
        auto* chave = new Interruptor;
        chave->setObjectName(u"ligado"_s);
        chave->setCheckable(true);
        chave->setChecked(s.ligado);
        // A reference to another computer's process cannot run here.
        chave->setEnabled(!s.referenciaLocal);
        chave->setAccessibleName(idioma::t(u"Ligado"_s));
        // Connected after setChecked, otherwise building a row for an enabled server would already
        // emit `alternado` as if someone had pressed the switch.
        connect(chave, &QAbstractButton::toggled, this, &LinhaDoServidorMcp::alternado);
        linha->addWidget(chave, 0, Qt::AlignVCenter);
    }
    _mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s));
    _mais->setObjectName(u"mais-opcoes"_s);
    _mais->setPopupMode(QToolButton::InstantPopup);
    _mais->setProperty("papel", u"menu"_s);
    // The button is the menu's parent because setMenu does not take ownership; without a parent
    // the menu would outlive the row.
    auto* menu = new QMenu(_mais);
    menu->setObjectName(u"menu-do-servidor"_s);
    for (const linhas_mcp::EntradaDoMenu& e : linhas_mcp::entradasDoMenu(_d)) {
        QAction* a = menu->addAction(e.texto);
        a->setObjectName(u"acao-"_s + e.valor);
        a->setData(e.valor);
        if (e.valor == u"remover") a->setIcon(recursos::iconeDaInterface(u"lixeira"_s, c.erro));
        // The action needs its own copy: `e` refers to an element of a temporary list that is gone
        // once the loop ends.
        const QString valor = e.valor;
        // After the menu closed, so a dialog the entry opens is not under it.
        connect(a, &QAction::triggered, this, [this, valor] {
            // The row may be deleted between the click and the queued call, for example if the
            // list is rebuilt. The guarded pointer then makes the call do nothing.
            QPointer<LinhaDoServidorMcp> eu(this);
            QMetaObject::invokeMethod(
                this,
                [eu, valor] {
                    if (eu) Q_EMIT eu->pedido(valor);
                },
                Qt::QueuedConnection);
        });
    }
    _mais->setMenu(menu);
    linha->addWidget(_mais, 0, Qt::AlignVCenter);
}

void LinhaDoServidorMcp::mouseReleaseEvent(QMouseEvent* e) {
    if (tocouNoFundo(this, e)) Q_EMIT abrir();
    QFrame::mouseReleaseEvent(e);
}

// Whether `acao` is set decides between a working button and a still icon. `motivo` is used only
// while building and is not kept.
CartaoDaLojaMcp::CartaoDaLojaMcp(ItemDaLojaMcp item, std::function<void()> acao, QString motivo, QWidget* pai)
    : QFrame(pai), _item(std::move(item)), _acao(std::move(acao)) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"mcp-loja-slim-"_s + _item.slug);
    setProperty("papel", u"cartao"_s);
    setCursor(Qt::PointingHandCursor);
    // Tests the member and not the parameter, which was moved from in the initialiser list.
    const linhas_mcp::AparenciaDoCartao visto = linhas_mcp::aparenciaDoCartao(_item, bool(_acao), motivo);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(
        new Quadrado(30, _item.local() ? u"terminal"_s : u"nuvem"_s, c.naSuperficie, std::nullopt, false), 0,
        Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* nome = componentes::textoSimples(_item.nome.isEmpty() ? _item.slug : _item.nome,
                                             tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(nome);
    QLabel* sub = componentes::textoSimples(visto.subtitulo, tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                            c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo"_s);
    textos->addWidget(sub);
    // Shown with or without an action. The command is put in after translation, so each language
    // can place {comando} where its sentence needs it.
    if (_item.estado() == QStringView(mcp_loja::kNaoRevisado)) {
        // What would run here, before anyone taps: the store did not review it.
        QLabel* aviso = componentes::textoSimples(
            idioma::t(u"Não revisado — roda o comando: {comando}"_s).replace(u"{comando}"_s, _item.comando),
            tema::tamanhoDe(tema::Papel::legenda), c.erro);
        aviso->setObjectName(u"nao-revisado"_s);
        aviso->setWordWrap(true);
        textos->addWidget(aviso);
    }
    linha->addLayout(textos, 1);
    QToolButton* explica = componentes::botaoDeIcone(u"info"_s, idioma::t(u"O que isto faz"_s));
    explica->setObjectName(u"o-que-faz"_s);
    connect(explica, &QToolButton::clicked, this, &CartaoDaLojaMcp::abrirFicha);
    linha->addWidget(explica, 0, Qt::AlignVCenter);
    if (_acao) {
        QToolButton* agir = botaoColorido(visto.icone, visto.dica, c.primaria);
        agir->setObjectName(u"acao"_s);
        connect(agir, &QToolButton::clicked, this, [this] { _acao(); });
        linha->addWidget(agir, 0, Qt::AlignVCenter);
    } else {
        // With nothing to press, the tooltip is what explains why: not available yet, the given
        // reason, or incompatibility.
        QLabel* sem = componentes::iconeFixo(visto.icone, c.naSuperficieVariante, tema::icone::acao);
        sem->setObjectName(u"sem-acao"_s);
        sem->setToolTip(componentes::dicaLiteral(visto.dica));
        linha->addWidget(sem, 0, Qt::AlignVCenter);
    }
}

void CartaoDaLojaMcp::mouseReleaseEvent(QMouseEvent* e) {
    if (tocouNoFundo(this, e)) abrirFicha();
    QFrame::mouseReleaseEvent(e);
}

// The dialog belongs to the window and not to the card, so it stays open if the card is deleted
// meanwhile. It deletes itself on closing, so no pointer to it should be kept past the finished
// handler.
void CartaoDaLojaMcp::abrirFicha() {
    auto* ficha = new FichaDaLojaMcp(_item, bool(_acao), window());
    ficha->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CartaoDaLojaMcp> eu(this);
    // The details close first, so what the action opens comes over the page.
    connect(ficha, &QDialog::finished, this, [eu, ficha] {
        // Closing by any other way than the action button leaves `pediuAcao` false, and nothing
        // runs. The dialog can still be read here because its deletion on close is deferred.
        if (!eu || !ficha->pediuAcao() || !eu->_acao) return;
        // The queued call carries its own copy of the callback. With the card as its context, Qt
        // drops the call if the card is destroyed before it runs.
        const std::function<void()> acao = eu->_acao;
        QMetaObject::invokeMethod(eu.data(), acao, Qt::QueuedConnection);
    });
    // open() returns at once, so the answer arrives through the finished signal connected above
    // and not as a return value.
    ficha->open();
}

// The item is read only while building: the connections capture `this` alone, so the reference
// need not outlive the constructor.
FichaDaLojaMcp::FichaDaLojaMcp(const ItemDaLojaMcp& item, bool comAcao, QWidget* pai) : QDialog(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"ficha-da-loja"_s);
    setModal(true);
    const QString nome = item.nome.isEmpty() ? item.slug : item.nome;
    setWindowTitle(nome);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::iconeFixo(item.local() ? u"terminal"_s : u"nuvem"_s, c.primaria, 22));
    QLabel* titulo = componentes::textoSimples(nome, tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    titulo->setObjectName(u"ficha-titulo"_s);
    titulo->setWordWrap(true);
    cabeca->addWidget(titulo, 1);
    coluna->addLayout(cabeca);

    // Only the body scrolls. The title and the buttons stay in the outer column, so they remain
    // within reach however many tools are listed.
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On the dialog's own background.
    rolagem->viewport()->setAutoFillBackground(false);
    auto* corpo = new QWidget;
    corpo->setObjectName(u"ficha-corpo"_s);
    // The selector names this widget, so the transparency does not cascade to the labels and boxes
    // inside it.
    corpo->setStyleSheet(u"QWidget#ficha-corpo { background: transparent; }"_s);
    auto* dentro = new QVBoxLayout(corpo);
    dentro->setContentsMargins(0, tema::espaco::xs, tema::espaco::p, 0);
    dentro->setSpacing(tema::espaco::m);
    QLabel* descricao = componentes::textoSimples(item.descricao, tema::Papel::corpo, c.naSuperficie);
    descricao->setObjectName(u"ficha-descricao"_s);
    descricao->setWordWrap(true);
    dentro->addWidget(descricao);
    if (!item.plataformas.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(u"ficha-plataformas"_s);
        auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, chips);
        fluxo->setContentsMargins(0, 0, 0, 0);
        // Captures by reference, which holds because it is only called within this block. The arg
        // call applies to the last literal alone, so a percent sign in the text style before it
        // would not be taken for a placeholder.
        const auto chip = [&](const QString& texto, const QColor& cor) {
            QLabel* l = componentes::rotuloDeTexto(texto);
            l->setObjectName(u"chip"_s);
            // The whole rule in one sheet: a border and padding around the plain text.
            l->setStyleSheet(u"QLabel#chip { "_s +
                             componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::legenda), cor) +
                             u" border: 1px solid %1; border-radius: 9px; padding: 1px 8px; }"_s.arg(
                                 tema::css(c.contornoVariante)));
            fluxo->addWidget(l);
        };
        for (const QString& p : item.plataformas)
            chip(p, c.naSuperficieVariante);
        if (item.recomendado) chip(idioma::t(u"Recomendado"_s), c.primaria);
        dentro->addWidget(chips);
    }
    // Requirements made only of spaces count as none, which avoids drawing an empty coloured box.
    if (!item.requisitos.trimmed().isEmpty()) {
        auto* caixa = new QFrame;
        caixa->setObjectName(u"ficha-requisitos"_s);
        caixa->setStyleSheet(u"QFrame#ficha-requisitos { background: %1; border-radius: 8px; }"_s.arg(
            tema::css(c.containerMaisAlto)));
        auto* l = new QVBoxLayout(caixa);
        QLabel* t =
            componentes::textoSimples(item.requisitos, tema::tamanhoDe(tema::Papel::legenda), c.naSuperficie);
        t->setWordWrap(true);
        l->addWidget(t);
        dentro->addWidget(caixa);
    }
    if (item.local()) {
        // What runs here once it is added, exactly as the catalogue gives it.
        dentro->addWidget(componentes::textoSimples(idioma::t(u"Comando"_s), tema::Papel::tituloDeLista,
                                                    c.naSuperficie, true));
        QLabel* comando = componentes::textoSimples(item.comando, tema::tamanhoDe(tema::Papel::legenda),
                                                    c.naSuperficieVariante, false, u"monospace"_s);
        comando->setObjectName(u"ficha-comando"_s);
        comando->setWordWrap(true);
        // Lets the command be selected and copied, for checking it elsewhere before adding the
        // item.
        comando->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dentro->addWidget(comando);
    }
    if (!item.ferramentas.isEmpty()) {
        dentro->addWidget(componentes::textoSimples(QString::number(item.ferramentas.size()) + u' ' +
                                                        idioma::t(u"ferramentas"_s),
                                                    tema::Papel::tituloDeLista, c.naSuperficie, true));
        for (const FerramentaDaLoja& f : item.ferramentas) {
            // A tool's name and its description read as one entry.
            auto* entrada = new QVBoxLayout;
            // No gap within an entry, while the surrounding layout puts its own spacing between
            // one tool and the next.
            entrada->setSpacing(0);
            QLabel* n = componentes::textoSimples(f.nome, tema::Papel::corpo, c.naSuperficie, true);
            n->setObjectName(u"ficha-ferramenta"_s);
            entrada->addWidget(n);
            if (!f.descricao.isEmpty()) {
                QLabel* d =
                    componentes::textoSimples(f.descricao, tema::Papel::legenda, c.naSuperficieVariante);
                d->setWordWrap(true);
                entrada->addWidget(d);
            }
            dentro->addLayout(entrada);
        }
    }
    QLabel* revisao = componentes::textoSimples(
        linhas_mcp::linhaDaRevisao(item), tema::tamanhoDe(tema::Papel::legenda), c.naSuperficieVariante);
    revisao->setObjectName(u"ficha-revisao"_s);
    revisao->setWordWrap(true);
    dentro->addWidget(revisao);
    // Takes up the spare height when the content is shorter than the view, so the sections stay
    // together at the top.
    dentro->addStretch(1);
    // Done once the body has its layout, which QScrollArea needs in order to size and show it. The
    // scroll area owns the body from here on.
    rolagem->setWidget(corpo);
    coluna->addWidget(rolagem, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"ficha-fechar"_s);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(fechar);
    if (comAcao) {
        QPushButton* agir = componentes::botao(linhas_mcp::rotuloDaAcao(item), "preenchido");
        agir->setObjectName(u"ficha-acao"_s);
        // The flag must be set before accept(), which emits finished straight away: the card's
        // handler reads `pediuAcao` during that call and would otherwise see false.
        connect(agir, &QPushButton::clicked, this, [this] {
            _pediuAcao = true;
            accept();
        });
        botoes->addWidget(agir);
    }
    coluna->addLayout(botoes);
    // Fits the dialog to the parent's window, within limits. A window of 400 by 500 gives 364 by
    // 450, and a large one or no parent gives 520 by 560. The floors of 320 and 300 win over a
    // very small window, so the dialog can then be larger than it.
    const QWidget* janela = pai ? pai->window() : nullptr;
    resize(std::min(520, janela ? std::max(320, janela->width() - 36) : 520),
           std::min(560, janela ? std::max(300, janela->height() * 9 / 10) : 560));
}
