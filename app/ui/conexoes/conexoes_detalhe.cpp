/*
 * Builds the side panel for one place, with a fixed header (title, state, owner, actions) above
 * five tabs, and a small one-field text editor. The panel works from the inputs it was constructed
 * with: the header is drawn once, while the tab body is thrown away and drawn again whenever the
 * tab or the row limit changes. Those two values, together with the "copied" mark, are the panel's
 * view state, and a newly built panel for the same place can take them over from the old one.
 * Interface texts stay in Portuguese source form until they are passed through the translator, at
 * the point where they are put on screen.
 */
#include "ui/conexoes/conexoes_detalhe.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/conexoes/conexoes_central.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace conexoes_detalhe {

// Gives the untranslated source text; the caller passes it through t(). Only an error event looks
// at `falha`.
QString textoDoEvento(const RegistroDeConexao& r) {
    switch (r.evento) {
    case EventoDeConexao::conectando: return u"Conexão iniciada"_s;
    case EventoDeConexao::conectou: return u"Conectou"_s;
    case EventoDeConexao::retomou: return u"Conexão retomada"_s;
    case EventoDeConexao::caiu: return u"A conexão caiu"_s;
    case EventoDeConexao::desconectou: return u"Sessão desconectada"_s;
    // Tests whether an exit code is present, not its value, so a command that ended with code 0
    // still reads "Comando finalizado".
    case EventoDeConexao::comando: return r.codigo ? u"Comando finalizado"_s : u"Comando sem código de saída"_s;
    case EventoDeConexao::erro:
        if (r.falha == FalhaDeConexao::autenticacao) return u"A autenticação foi recusada. Revise a credencial no cofre."_s;
        if (r.falha == FalhaDeConexao::identidade) return u"A identidade do servidor mudou. Confira antes de reconectar."_s;
        if (r.falha == FalhaDeConexao::rede) return u"O servidor não respondeu. Confira a rede e a porta."_s;
        // Any failure cause other than the three above, including none recorded, ends in this
        // general text.
        return u"Não foi possível conectar. Revise a configuração."_s;
    }
    // Reached only by a value outside the cases above. With no `default`, compilers can warn when
    // a new event kind lacks a text.
    return {};
}

} // namespace conexoes_detalhe

QString conexoes_detalhe::iconeDoTipo(TipoDeLugar tipo) {
    switch (tipo) {
    case TipoDeLugar::projeto: return u"blocos"_s;
    case TipoDeLugar::pasta: return u"pasta"_s;
    case TipoDeLugar::ssh: return u"servidor"_s;
    case TipoDeLugar::compartilhada: return u"celular"_s;
    }
    return {};
}

namespace {

// A line of an activity tab; a tap runs its action.
class LinhaDeAtividade : public QWidget {
public:
    // May be empty; the row then ignores taps.
    std::function<void()> abrir;

protected:
    // Acts on release and checks that the pointer is still inside the row, so pressing and then
    // dragging off it cancels the tap.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && abrir) abrir();
    }
};

// A one-line label that may become narrower than its text: the Ignored width policy keeps a long
// title from widening the layout. The tooltip holds the full text for when it is cut.
QLabel* cortado(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
    auto* r = componentes::textoSimples(texto, papel, cor, negrito);
    r->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    r->setToolTip(componentes::dicaLiteral(texto));
    return r;
}

} // namespace

DetalheDoLugar::DetalheDoLugar(EntradasDoDetalhe entradas, QWidget* pai) : QWidget(pai), _e(std::move(entradas)) {
    setObjectName(u"detalhe-do-lugar"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::p);
    // Keeps the layout from imposing its own size limits on the panel, so long contents do not
    // dictate how narrow it may get.
    v->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumWidth(0);

    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::iconeFixo(conexoes_detalhe::iconeDoTipo(_e.lugar.tipo), c.primaria, 28), 0, Qt::AlignTop);
    auto* titulo = componentes::textoSimples(_e.lugar.titulo, tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    titulo->setObjectName(u"detalhe-titulo"_s);
    titulo->setWordWrap(true);
    // Caps the wrapped title at two lines plus 4 pixels of slack; with a line spacing of 20 that
    // is 44 pixels.
    titulo->setMaximumHeight(titulo->fontMetrics().lineSpacing() * 2 + 4);
    cabeca->addWidget(titulo, 1);
    _diagnostico = componentes::botaoDeIcone(u"copiar"_s, t(u"Copiar diagnóstico"_s));
    _diagnostico->setObjectName(u"detalhe-diagnostico"_s);
    connect(_diagnostico, &QToolButton::clicked, this, &DetalheDoLugar::copiarDiagnostico);
    cabeca->addWidget(_diagnostico, 0, Qt::AlignTop);
    v->addLayout(cabeca);

    auto* sub = componentes::textoSimples(_e.lugar.subtitulo, tema::Papel::corpo, c.naSuperficieVariante);
    sub->setObjectName(u"detalhe-subtitulo"_s);
    sub->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sub->setWordWrap(true);
    v->addWidget(sub);

    auto* estado = new QHBoxLayout;
    const QColor cor = conexoes_central::corDoEstado(_e.lugar.estado, c);
    auto* ponto = new QLabel;
    ponto->setFixedSize(10, 10);
    // A radius of half the fixed 10-pixel side turns the square label into a round dot.
    ponto->setStyleSheet(u"background: %1; border-radius: 5px;"_s.arg(tema::css(cor)));
    estado->addWidget(ponto);
    auto* textoDoEstado = componentes::textoSimples(t(conexoes_central::textoDoEstado(_e.lugar.estado)),
                                                    tema::Papel::legenda, cor, true);
    textoDoEstado->setObjectName(u"detalhe-estado"_s);
    estado->addWidget(textoDoEstado);
    if (!_e.lugar.dono.isEmpty()) {
        auto* dono = cortado(u"· "_s + _e.lugar.dono, tema::Papel::legenda, c.naSuperficieVariante);
        dono->setObjectName(u"detalhe-dono"_s);
        estado->addWidget(dono, 1);
    } else {
        // Without an owner nothing else takes the spare width, so the stretch keeps the dot and
        // the state text together on the left.
        estado->addStretch();
    }
    v->addLayout(estado);

    if (!_e.acoes.isEmpty()) {
        auto* acoes = new QWidget;
        acoes->setObjectName(u"detalhe-acoes"_s);
        auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p, Qt::AlignLeft, acoes);
        // The action widgets come ready-made in the inputs; this class only lays them out and
        // connects nothing to them.
        for (QWidget* a : std::as_const(_e.acoes))
            fluxo->addWidget(a);
        v->addWidget(acoes);
    }

    auto* faixaDeAbas = new QWidget;
    faixaDeAbas->setObjectName(u"detalhe-abas"_s);
    auto* abas = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, faixaDeAbas);
    // The position in this list is the tab number that _montarAba() tests and escolherAba() limits
    // to 0–4. Reordering or adding a name means changing both of them too.
    const QStringList nomes{u"Visão geral"_s, u"Conversas"_s, u"Tarefas longas"_s, u"Log de conexão"_s,
                            u"Histórico de sessões"_s};
    for (int i = 0; i < nomes.size(); ++i) {
        auto* b = componentes::botao(t(nomes[i]));
        b->setObjectName(u"detalhe-aba-"_s + QString::number(i));
        connect(b, &QPushButton::clicked, this, [this, i] { escolherAba(i); });
        abas->addWidget(b);
        _abas << b;
    }
    v->addWidget(faixaDeAbas);
    v->addWidget(componentes::divisor());

    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so with the horizontal bar off the wrapping
    // labels break their lines instead of running out of sight.
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* dentro = new QWidget;
    _areaDaAba = new QVBoxLayout(dentro);
    _areaDaAba->setContentsMargins(0, 0, 0, 0);
    rolagem->setWidget(dentro);
    v->addWidget(rolagem, 1);
    // Comes last because it restyles the buttons in `_abas` and fills `_areaDaAba`, which must
    // both exist by now.
    _montarAba();
}

// Uses the translator given in the inputs, or the application's own when none was given.
QString DetalheDoLugar::t(const QString& s) const {
    return _e.t ? _e.t(s) : idioma::t(s);
}

// Out-of-range numbers go to the nearest tab (-1 gives 0, 7 gives 4). The row limit returns to one
// step, so rows loaded in one tab do not carry over to the next.
void DetalheDoLugar::escolherAba(int aba) {
    _aba = std::clamp(aba, 0, 4);
    _pagina = passo;
    _montarAba();
}

// Raises the limit by one step and redraws the whole tab: after two taps up to three steps of rows
// are shown, starting again from the first.
void DetalheDoLugar::carregarMais() {
    _pagina += passo;
    _montarAba();
}

// Takes over the view state of the panel this one replaces. A panel for another place is ignored,
// so a newly selected place starts on its first tab. The closing redraw is needed because the
// constructor has already drawn tab 0.
void DetalheDoLugar::continuarDe(const DetalheDoLugar& anterior) {
    if (anterior.idDoLugar() != idDoLugar()) return;
    _aba = anterior._aba;
    _pagina = anterior._pagina;
    if (anterior._copiado) {
        _copiado = true;
        _diagnostico->setToolTip(t(u"Diagnóstico copiado"_s));
        _diagnostico->setIcon(recursos::iconeDaInterface(u"check"_s, tema::atual().cores().primaria));
    }
    _montarAba();
}

void DetalheDoLugar::copiarDiagnostico() {
    // Setting the clipboard notifies its listeners, which may destroy this panel; the guarded
    // pointer is checked before any member is touched again. The copied text is built from the
    // full event list, whatever the tab filters or the row limit hide.
    QPointer<DetalheDoLugar> eu = this;
    QGuiApplication::clipboard()->setText(lugares_trabalho::diagnosticoDoLugar(_e.lugar, _e.eventos));
    if (!eu) return;
    _copiado = true;
    _diagnostico->setToolTip(t(u"Diagnóstico copiado"_s));
    _diagnostico->setIcon(recursos::iconeDaInterface(u"check"_s, tema::atual().cores().primaria));
}

// Draws the current tab from `_e`, `_aba` and `_pagina`. Whatever changes one of these must call
// it afterwards for the change to show.
void DetalheDoLugar::_montarAba() {
    const tema::Cores& c = tema::atual().cores();
    for (int i = 0; i < _abas.size(); ++i)
        _abas[i]->setStyleSheet(
            i == _aba ? u"QPushButton { color: %1; background: %2; border-radius: 10px; padding: 4px 10px; }"_s.arg(
                            tema::css(c.primaria), tema::css(componentes::comAlfa(c.primaria, 0.12)))
                      : u"QPushButton { padding: 4px 10px; }"_s);
    // The old content may hold the "Carregar mais" button whose click is still being handled
    // further up the call stack, so deleting it directly here would destroy the signal's sender in
    // the middle of its own signal.
    if (_conteudo) {
        _areaDaAba->removeWidget(_conteudo);
        componentes::tirarDaTela(_conteudo);
    }
    _conteudo = new QWidget;
    _conteudo->setObjectName(u"detalhe-conteudo"_s);
    auto* v = new QVBoxLayout(_conteudo);
    v->setContentsMargins(0, tema::espaco::p, 0, 0);
    v->setSpacing(tema::espaco::p);
    // Translates its argument, so callers pass the source text.
    const auto tituloDeSecao = [&](const QString& texto) {
        v->addWidget(componentes::textoSimples(t(texto), tema::Papel::tituloDeLista, c.naSuperficie, true));
    };
    const auto maisBotao = [&] {
        auto* mais = componentes::botao(t(u"Carregar mais"_s));
        mais->setObjectName(u"detalhe-carregar-mais"_s);
        connect(mais, &QPushButton::clicked, this, &DetalheDoLugar::carregarMais);
        v->addWidget(mais, 0, Qt::AlignLeft);
    };

    if (_aba == 0) {
        tituloDeSecao(u"Estado da conexão"_s);
        // Only the fact's label is translated; the value is shown as it came.
        for (const auto& [rotulo, valor] : std::as_const(_e.fatos)) {
            auto* h = new QHBoxLayout;
            auto* r = componentes::textoSimples(t(rotulo), tema::Papel::legenda, c.naSuperficieVariante);
            // The same width for each label makes the values line up in one column.
            r->setFixedWidth(150);
            r->setWordWrap(true);
            h->addWidget(r, 0, Qt::AlignTop);
            auto* valorRotulo = componentes::textoSimples(valor, tema::Papel::corpo, c.naSuperficie);
            valorRotulo->setObjectName(u"fato"_s);
            valorRotulo->setWordWrap(true);
            h->addWidget(valorRotulo, 1);
            v->addLayout(h);
        }
        tituloDeSecao(u"Pastas permitidas"_s);
        auto* cerca = componentes::rotulo(t(_e.cerca), "secundario");
        cerca->setObjectName(u"detalhe-cerca"_s);
        cerca->setWordWrap(true);
        v->addWidget(cerca);
        for (const QString& p : std::as_const(_e.pastas)) {
            auto* r = componentes::textoSimples(p, tema::Papel::monoespacado, c.naSuperficie, false);
            r->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(r);
        }
        tituloDeSecao(u"Atividade neste lugar"_s);
        // Counts the full lists, not the rows the other tabs currently show.
        auto* atividade = componentes::rotulo(QString::number(_e.conversas.size()) + u' ' + t(u"conversas"_s) + u" · "_s +
                                                  QString::number(_e.tarefas.size()) + u' ' + t(u"tarefas longas"_s),
                                              "secundario");
        atividade->setObjectName(u"detalhe-atividade"_s);
        v->addWidget(atividade);
    } else if (_aba == 1 || _aba == 2) {
        const QList<AtividadeDoLugar>& lista = _aba == 1 ? _e.conversas : _e.tarefas;
        if (lista.isEmpty()) {
            auto* vazio = componentes::rotulo(
                t(_aba == 1 ? u"Nenhuma conversa neste lugar ainda."_s : u"Nenhuma tarefa longa neste lugar."_s),
                "secundario");
            vazio->setObjectName(u"detalhe-vazio"_s);
            v->addWidget(vazio);
        } else {
            // With 120 entries and a limit of 50, rows 0 to 49 are drawn and the button follows
            // them. When the list size equals the limit there is nothing left to load and no
            // button appears.
            for (qsizetype i = 0; i < lista.size() && i < _pagina; ++i) {
                const AtividadeDoLugar& a = lista[i];
                auto* linha = new LinhaDeAtividade;
                linha->setObjectName(u"atividade"_s);
                linha->abrir = a.abrir;
                linha->setCursor(Qt::PointingHandCursor);
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
                h->addWidget(componentes::iconeFixo(_aba == 1 ? u"conversa"_s : u"listaMarcada"_s,
                                                    c.naSuperficieVariante, 18));
                auto* textos = new QVBoxLayout;
                textos->setSpacing(0);
                textos->addWidget(cortado(a.titulo, tema::Papel::corpo, c.naSuperficie));
                textos->addWidget(cortado(a.subtitulo, tema::Papel::legenda, c.naSuperficieVariante));
                h->addLayout(textos, 1);
                v->addWidget(linha);
            }
            if (lista.size() > _pagina) maisBotao();
        }
    } else {
        // Shared by tabs 3 and 4, which differ only in the events they leave out.
        for (const QString& nota : {u"Somente neste aparelho. Últimos 50 por página; até 200 eventos por destino."_s,
                                    u"Comandos e saídas não são armazenados. O histórico mostra sessões, duração e resultado."_s}) {
            auto* r = componentes::rotulo(t(nota), "legenda");
            r->setWordWrap(true);
            v->addWidget(r);
        }
        // The warning does not replace the list: events held in the inputs are still drawn below
        // it.
        if (_e.historicoFalhou) {
            auto* falha = componentes::textoSimples(t(u"Não foi possível guardar o histórico neste aparelho."_s),
                                                    tema::Papel::corpo, c.erro);
            falha->setObjectName(u"detalhe-historico-falhou"_s);
            v->addWidget(falha);
        }
        // Filters before paging, so the limit counts visible rows. With 60 events of which 15 are
        // commands, the connection log has 45 rows, and a limit of 50 shows them all without a
        // button.
        QList<RegistroDeConexao> eventos;
        for (const RegistroDeConexao& r : std::as_const(_e.eventos)) {
            // The connection log leaves out commands and the session history leaves out connection
            // starts; the other event kinds appear in both.
            if (_aba == 3 && r.evento == EventoDeConexao::comando) continue;
            if (_aba == 4 && r.evento == EventoDeConexao::conectando) continue;
            eventos << r;
        }
        // Also true when events exist but this tab's filter removed them all.
        if (eventos.isEmpty()) {
            auto* vazio = componentes::rotulo(t(u"Nenhum evento local registrado ainda."_s), "secundario");
            vazio->setObjectName(u"detalhe-vazio"_s);
            v->addWidget(vazio);
        }
        for (qsizetype i = 0; i < eventos.size() && i < _pagina; ++i) {
            const RegistroDeConexao& r = eventos[i];
            auto* linha = new QWidget;
            linha->setObjectName(u"evento"_s);
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, tema::espaco::xxs, 0, tema::espaco::xxs);
            // Only the error event gets the error icon; a dropped connection or a command with a
            // non-zero exit code keeps the neutral one.
            const bool erro = r.evento == EventoDeConexao::erro;
            auto* icone = componentes::iconeFixo(erro ? u"erro"_s : u"radio_desligado"_s,
                                                 erro ? c.erro : c.naSuperficieVariante, 18);
            icone->setObjectName(erro ? u"icone-erro"_s : u"icone-evento"_s);
            h->addWidget(icone, 0, Qt::AlignTop);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(0);
            auto* texto = componentes::textoSimples(t(conexoes_detalhe::textoDoEvento(r)), tema::Papel::corpo, c.naSuperficie);
            texto->setObjectName(u"texto"_s);
            texto->setWordWrap(true);
            textos->addWidget(texto);
            QString quando = lugares_trabalho::momentoLocal(r.em);
            // The number goes in after translation, so a translation may place {n} where its
            // grammar needs it. Duration and exit code are each added only when present, for
            // example "… · 350 ms · Código de saída: 0".
            if (r.duracao) quando += u" · "_s + t(u"{n} ms"_s).replace(u"{n}"_s, QString::number(*r.duracao));
            if (r.codigo) quando += u" · "_s + t(u"Código de saída"_s) + u": "_s + QString::number(*r.codigo);
            auto* momento = componentes::textoSimples(quando, tema::Papel::legenda, c.naSuperficieVariante);
            momento->setObjectName(u"quando"_s);
            textos->addWidget(momento);
            h->addLayout(textos, 1);
            v->addWidget(linha);
        }
        if (eventos.size() > _pagina) maisBotao();
    }
    // Takes the spare height so that short tabs stay packed at the top.
    v->addStretch();
    _areaDaAba->addWidget(_conteudo);
}

TextoDoLugar::TextoDoLugar(const QString& titulo, const QString& texto, std::function<QString(const QString&)> t,
                           QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"texto-do-lugar"_s);
    // Captures the parameter `t` by reference, so it is good only while the constructor runs; the
    // slots connected below must not use it.
    const auto tr = [&t](const QString& s) { return t ? t(s) : idioma::t(s); };
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->addWidget(componentes::textoSimples(tr(titulo), tema::Papel::tituloDeLista, c.naSuperficie, true));
    _ctrl = new QLineEdit;
    _ctrl->setObjectName(u"texto-do-lugar-campo"_s);
    _ctrl->setMaxLength(limite);
    // Cuts a longer starting text to the limit, so the counter never opens above its maximum.
    _ctrl->setText(texto.left(limite));
    v->addWidget(_ctrl);
    auto* baixo = new QHBoxLayout;
    _contador = componentes::rotulo(QString(), "legenda");
    _contador->setObjectName(u"texto-do-lugar-contador"_s);
    const auto contar = [this] { _contador->setText(QString::number(_ctrl->text().size()) + u'/' + QString::number(limite)); };
    // The first count is made by hand, because the text was set before the signal is connected.
    contar();
    connect(_ctrl, &QLineEdit::textChanged, this, contar);
    baixo->addWidget(_contador);
    baixo->addStretch();
    auto* salvar = componentes::botao(tr(u"Salvar"_s), "preenchido");
    salvar->setObjectName(u"texto-do-lugar-salvar"_s);
    // Sends the text as typed, without trimming and even when empty; what to do with it is up to
    // the receiver. Return in the field does the same as this button.
    connect(salvar, &QPushButton::clicked, this, [this] { Q_EMIT concluido(_ctrl->text()); });
    connect(_ctrl, &QLineEdit::returnPressed, this, [this] { Q_EMIT concluido(_ctrl->text()); });
    baixo->addWidget(salvar);
    v->addLayout(baixo);
    setFocusProxy(_ctrl);
    // Queued so that focus is requested once control is back in the event loop, since during
    // construction the widget is not yet on screen. The proxy set above covers later calls that
    // give focus to the whole widget.
    QMetaObject::invokeMethod(_ctrl, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}
