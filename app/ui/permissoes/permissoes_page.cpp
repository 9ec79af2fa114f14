/*
 * Asks a person to allow or refuse one action, and lets them set the standing level of each door
 * by hand. pedirAutorizacao opens a DialogoDeAutorizacao, suspends until it finishes or is
 * destroyed, and turns its answer into a bool; on that path only "Sempre este comando" writes to
 * Permissoes. The page writes there too, through one selector per door, and reads the levels back
 * in _atualizar, which also runs on Permissoes::mudou. Prompt and page hold their services by
 * reference, so those must outlive them. abrirPagina decides between a panel and the main layout.
 */
#include "ui/permissoes/permissoes_page.h"

#include "core/base/assincrono.h"
#include "core/base/sinal_de_fim.h"
#include "core/documentos/previa.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

// somenteUmaVez wins over the request's own type. A request of type rede asked with somenteUmaVez
// true becomes umaVez: it gets the title "Aprovar antes de gravar", has no "Sempre este comando"
// button, and shows its motivo as a reason instead of as destinations. It is static so that the
// constructor can call it from the initializer list, before the dialog is built.
DialogoDeAutorizacao::Tipo DialogoDeAutorizacao::tipoDoPedido(const PedidoDeAutorizacao& pedido,
                                                              bool somenteUmaVez) {
    if (somenteUmaVez) return Tipo::umaVez;
    switch (pedido.tipo) {
    case TipoDePedido::confirmacao:
        return Tipo::confirmacao;
    case TipoDePedido::rede:
        return Tipo::rede;
    case TipoDePedido::comum:
        break;
    }
    return Tipo::comum;
}

// _tipo is settled before anything is drawn, because the texts, the presence of the third button
// and the look of the execute button all follow from it. The request goes into its box unchanged;
// only the titles, notes and reasons pass through the translation.
DialogoDeAutorizacao::DialogoDeAutorizacao(Capacidade capacidade, const PedidoDeAutorizacao& pedidoDaPorta,
                                           bool somenteUmaVez, QWidget* pai)
    : QDialog(pai), _tipo(tipoDoPedido(pedidoDaPorta, somenteUmaVez)) {
    setModal(true);
    setMinimumWidth(460);
    setMaximumWidth(560);

    QString titulo;
    QString nota;
    // Exactly what will run, whatever it begins with.
    const QString pedido = pedidoDaPorta.pedido;
    QString motivo;
    // Where a network request goes, as the check named it.
    QString destinos;
    switch (_tipo) {
    case Tipo::umaVez:
        titulo = idioma::t(u"Aprovar antes de gravar"_s);
        nota =
            idioma::t(u"Esta confirmação vale uma única vez. Confira o alvo e o efeito antes de executar."_s);
        break;
    case Tipo::confirmacao:
        titulo = idioma::t(u"Confirme esta ação sensível"_s);
        nota =
            idioma::t(u"Esta confirmação vale uma única vez. Confira o alvo e o efeito antes de executar."_s);
        motivo = idioma::t(u"Confirmação obrigatória"_s) + u" — "_s + idioma::t(pedidoDaPorta.motivo);
        break;
    case Tipo::rede:
        titulo = idioma::t(u"Liberar rede nesta tarefa"_s);
        nota = idioma::t(u"A liberação vale somente para este destino durante esta tarefa."_s);
        // For a network request motivo carries the destinations, so it goes to a line of its own.
        // The general rule after the switch skips rede for that reason: without the exception the
        // same text would appear twice, once as a red reason.
        if (!pedidoDaPorta.motivo.isEmpty())
            destinos = idioma::t(u"Destinos"_s) + u": "_s + idioma::t(pedidoDaPorta.motivo);
        break;
    case Tipo::comum:
        titulo = idioma::t(u"A IA quer executar isto"_s);
        nota = idioma::t(u"Leia antes de aceitar. Não há desfazer."_s);
        break;
    }
    // A reason the door gave is shown whatever the kind.
    if (motivo.isEmpty() && _tipo != Tipo::rede && !pedidoDaPorta.motivo.isEmpty())
        motivo = idioma::t(pedidoDaPorta.motivo);
    setWindowTitle(titulo);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);

    auto* rotuloTitulo = componentes::rotulo(titulo, "tituloDeDialogo");
    rotuloTitulo->setObjectName(u"titulo"_s);
    coluna->addWidget(rotuloTitulo);

    auto* porta = componentes::rotulo(idioma::t(CapacidadeInfo::nome(capacidade)) + u':');
    porta->setObjectName(u"porta"_s);
    QFont negrito = porta->font();
    negrito.setWeight(QFont::DemiBold);
    porta->setFont(negrito);
    coluna->addWidget(porta);

    if (!motivo.isEmpty()) {
        auto* aviso = componentes::rotulo(motivo);
        aviso->setObjectName(u"motivo"_s);
        aviso->setStyleSheet(u"color: "_s + tema::css(tema::atual().cores().erro) + u';');
        coluna->addWidget(aviso);
    }
    if (!destinos.isEmpty()) {
        auto* rotuloDestinos = componentes::rotulo(destinos);
        rotuloDestinos->setObjectName(u"destinos"_s);
        rotuloDestinos->setWordWrap(true);
        coluna->addWidget(rotuloDestinos);
    }

    // Commands, paths and changes are read as they are: a fixed-width, selectable box.
    auto* caixa = new QPlainTextEdit(pedido);
    caixa->setObjectName(u"texto"_s);
    caixa->setReadOnly(true);
    caixa->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    caixa->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Counts line breaks, not wrapped lines, and keeps the box between 2 and 12 lines. A command
    // with no break counts 1 and gets 2 lines, one with 5 breaks gets 6, and one with 30 breaks
    // stops at 12 and scrolls.
    const int linhas = std::clamp(int(pedido.count(u'\n')) + 1, 2, 12);
    // Tall enough for its lines: the text's own margins, the frame and the style's padding
    // count too, or a short request would already show a scroll bar.
    caixa->ensurePolished();
    // Read after ensurePolished, since the style's padding and font are only settled once the
    // widget is polished; measured earlier, the height could be computed from the unstyled values.
    const QMargins margens = caixa->contentsMargins();
    caixa->setFixedHeight(QFontMetrics(caixa->font()).lineSpacing() * linhas +
                          int(caixa->document()->documentMargin() * 2) + caixa->frameWidth() * 2 +
                          margens.top() + margens.bottom() + tema::espaco::g);
    coluna->addWidget(caixa);

    auto* rotuloNota = componentes::rotulo(nota, "secundario");
    rotuloNota->setObjectName(u"nota"_s);
    coluna->addWidget(rotuloNota);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _recusar = componentes::botao(idioma::t(u"Recusar"_s));
    _recusar->setObjectName(u"recusar"_s);
    botoes->addWidget(_recusar);
    // Only a plain request can be remembered. In the other kinds _sempre stays null, so
    // botaoSempre() returns null there and Resposta::sempre cannot come out of the dialog.
    if (_tipo == Tipo::comum) {
        _sempre = componentes::botao(idioma::t(u"Sempre este comando"_s));
        _sempre->setObjectName(u"sempre"_s);
        botoes->addWidget(_sempre);
        connect(_sempre, &QPushButton::clicked, this, [this] { responder(Resposta::sempre); });
    }
    _executar = componentes::botao(idioma::t(u"Executar uma vez"_s),
                                   _tipo == Tipo::confirmacao ? "perigo" : "preenchido");
    _executar->setObjectName(u"executar"_s);
    botoes->addWidget(_executar);
    coluna->addLayout(botoes);
    connect(_recusar, &QPushButton::clicked, this, [this] { responder(Resposta::recusar); });
    connect(_executar, &QPushButton::clicked, this, [this] { responder(Resposta::umaVez); });
    // Enter never approves by accident.
    _recusar->setDefault(true);
    // The focus matters as well as the default: in a QDialog an auto-default button that holds the
    // focus takes Enter for itself, so the focus has to start on the refusal too.
    _recusar->setFocus();
}

// The answer is stored before the dialog closes, because finished is what wakes pedirAutorizacao,
// which then reads resposta(). Closing by Esc or by the window's button does not pass here, and
// _resposta keeps its initial value, recusar.
void DialogoDeAutorizacao::responder(Resposta resposta) {
    _resposta = resposta;
    if (resposta == Resposta::recusar)
        reject();
    else
        accept();
}

namespace permissoes_page {

// The request and the cancellation are taken by value, since the coroutine outlives the call while
// it waits for the person; `permissoes` is a reference and must last until the answer. A
// cancellation that has already happened returns false without showing a dialog.
QCoro::Task<bool> pedirAutorizacao(QWidget* pai, Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido,
                                   std::shared_ptr<SinalDeFim> cancelamento, bool somenteUmaVez,
                                   Permissoes& permissoes) {
    ContextoDeEdicao::conferir(zona);
    if (cancelamento && cancelamento->completado()) co_return false;
    // Held in a QPointer because `pai` owns the dialog and may be destroyed during the wait,
    // taking the dialog with it. Every use after the co_await tests it first.
    QPointer<DialogoDeAutorizacao> dialogo = new DialogoDeAutorizacao(capacidade, pedido, somenteUmaVez, pai);
    if (cancelamento)
        QObject::connect(cancelamento.get(), &SinalDeFim::completou, dialogo.data(), [dialogo] {
            if (dialogo) dialogo->reject();
        });
    // Ends when the person answers, or when the window under the dialog goes away.
    auto fechou = std::make_shared<SinalDeFim>();
    // Both signals are needed: a dialog destroyed with its parent does not emit finished, and
    // waiting on that one alone would leave the caller suspended for good.
    QObject::connect(dialogo.data(), &QDialog::finished, fechou.get(), &SinalDeFim::completar);
    QObject::connect(dialogo.data(), &QObject::destroyed, fechou.get(), &SinalDeFim::completar);
    dialogo->open();
    co_await fechou->aguardar();
    // A dialog that no longer exists counts as a refusal.
    const DialogoDeAutorizacao::Resposta resposta =
        dialogo ? dialogo->resposta() : DialogoDeAutorizacao::Resposta::recusar;
    if (dialogo) dialogo->deleteLater();
    // A cancellation that closed the dialog answers no, whatever was pressed.
    const bool cancelado = cancelamento && cancelamento->completado();
    if (cancelado || resposta == DialogoDeAutorizacao::Resposta::recusar) co_return false;
    // Stored before the final check and before the caller gets its yes. What is remembered is the
    // whole request text, filed under this zone and door.
    if (resposta == DialogoDeAutorizacao::Resposta::sempre)
        co_await permissoes.lembrarSempre(zona, capacidade, pedido.pedido);
    // The zone is checked again because the person may have taken any time to answer and the zone
    // may have changed meanwhile. Refusals return earlier and do not reach this check.
    ContextoDeEdicao::conferir(zona);
    co_return true;
}

// Walks up from `contexto` itself to the first largura::Painel. If there is one, the page opens in
// a new panel over it and the function ends there; if the walk reaches the top, the page goes to
// the layout. `contexto` must not be null when a panel is found, which the loop guarantees.
void abrirPagina(QWidget* contexto) {
    // Asked from inside a panel over the window (the SSH terminal's): the page opens in a panel
    // above it, where the person is looking, not in the layout hidden behind it.
    for (QWidget* w = contexto; w; w = w->parentWidget())
        if (qobject_cast<largura::Painel*>(w)) {
            largura::OpcoesDoPainel opcoes;
            opcoes.largura = 760;
            // Leaves 48 pixels of the window free, but not below 360: a window 800 high gives 752,
            // and one 380 high gives 360 instead of 332.
            opcoes.altura = std::max(360, contexto->window()->height() - 48);
            // The lambda captures nothing and receives its data as parameters. Parameters are
            // copied into the coroutine's frame, while captures would belong to the temporary
            // lambda object and be gone once this statement ends.
            assincrono::soltar(
                [](QPointer<QWidget> ancora, largura::OpcoesDoPainel opcoes) -> QCoro::Task<> {
                    if (!ancora) co_return;
                    co_await largura::abrirPainel(
                        ancora,
                        [](largura::Painel& painel) -> QWidget* {
                            auto* caixa = new QWidget;
                            caixa->setObjectName(u"permissoes-no-painel"_s);
                            auto* v = new QVBoxLayout(caixa);
                            v->setContentsMargins(0, 0, 0, 0);
                            v->setSpacing(0);
                            auto* topo = new QHBoxLayout;
                            topo->setContentsMargins(0, tema::espaco::p, tema::espaco::p, 0);
                            topo->addStretch(1);
                            auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
                            fechar->setObjectName(u"permissoes-fechar"_s);
                            QPointer<largura::Painel> alvo(&painel);
                            QObject::connect(fechar, &QToolButton::clicked, caixa, [alvo] {
                                if (alvo) alvo->fechar();
                            });
                            topo->addWidget(fechar);
                            v->addLayout(topo);
                            v->addWidget(new PermissoesPage, 1);
                            return caixa;
                        },
                        std::move(opcoes));
                }(contexto, opcoes),
                u"[permissoes] painel: "_s);
            return;
        }
    tela_no_layout::abrirTela(
        contexto, u"permissoes"_s, [] { return new PermissoesPage; }, DestinoDoTrilho::ajustes,
        Navegador::atual());
}

} // namespace permissoes_page

// ---- The permissions page

PermissoesPage::PermissoesPage(QWidget* pai, Permissoes& permissoes, AnfitriaoDaPrevia& previa)
    : QWidget(pai), _permissoes(permissoes), _previa(previa) {
    setObjectName(QStringLiteral("permissoes"));
    // Taller than a small window or a panel: the rows keep their height and the page scrolls.
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    // Filled in by paginaRolavel with the column inside the scroll area. The rows go there;
    // `externa` holds only the scroll area itself.
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setObjectName(u"permissoes-rolagem"_s);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    externa->addWidget(rolagem);
    coluna->addWidget(componentes::rotulo(idioma::t(QStringLiteral("Permissões da IA")), "tituloDePagina"));
    coluna->addWidget(componentes::rotulo(
        idioma::t(QStringLiteral("O que a IA pode fazer sem parar para te perguntar.")), "secundario"));
    // The terminal doors are not only the AI's: the panel's own terminals open through them too.
    auto* terminais = componentes::rotulo(
        idioma::t(
            u"Terminal deste computador e Terminal por SSH valem também para os terminais que você mesmo "
            u"abre no painel: bloqueados, eles não abrem."_s),
        "secundario");
    terminais->setObjectName(u"nota-dos-terminais"_s);
    terminais->setWordWrap(true);
    coluna->addWidget(terminais);
    // Whose rules these are: a project's own, or those of everything outside a project. Fixed
    // when the page opens, so the doors never change scope under the person's hand.
    const Permissoes::EscopoDaZona atual = _permissoes.escopoAtual(Zona{});
    _projetoDoEscopo = atual.projeto;
    auto* linhaDoEscopo = new QHBoxLayout;
    linhaDoEscopo->addWidget(componentes::rotulo(idioma::t(u"Valem para"_s)), 1);
    _escopo = new QComboBox;
    _escopo->setObjectName(u"escopo-das-permissoes"_s);
    if (!atual.projeto.isEmpty())
        _escopo->addItem(atual.nome.isEmpty() ? idioma::t(u"Para este projeto"_s)
                                              : idioma::t(u"Para o projeto %1"_s).arg(atual.nome),
                         atual.projeto);
    _escopo->addItem(idioma::t(u"Para todo o resto"_s), QString());
    _escopo->setEnabled(_escopo->count() > 1);
    connect(_escopo, &QComboBox::activated, this, [this](int indice) {
        // The empty string stands for everything outside a project. The doors are reloaded at
        // once, since the selectors still show the levels of the scope just left.
        _projetoDoEscopo = _escopo->itemData(indice).toString();
        _atualizar();
    });
    linhaDoEscopo->addWidget(_escopo);
    coluna->addLayout(linhaDoEscopo);
    auto* notaDoEscopo = componentes::rotulo(
        idioma::t(u"Um projeto segue as regras de todo o resto até você mudar uma porta nele."_s),
        "secundario");
    notaDoEscopo->setObjectName(u"nota-do-escopo"_s);
    notaDoEscopo->setWordWrap(true);
    coluna->addWidget(notaDoEscopo);
    for (Capacidade c : CapacidadeInfo::todas()) {
        auto* linha = new QHBoxLayout;
        auto* nome = componentes::rotulo(idioma::t(CapacidadeInfo::nome(c)));
        linha->addWidget(nome, 1);
        auto* seletor = new QComboBox;
        seletor->setObjectName(QStringLiteral("porta-") + CapacidadeInfo::id(c));
        seletor->addItem(idioma::t(QStringLiteral("Bloquear")), int(Permissao::negar));
        seletor->addItem(idioma::t(QStringLiteral("Perguntar")), int(Permissao::perguntar));
        seletor->addItem(idioma::t(QStringLiteral("Liberar")), int(Permissao::permitir));
        // activated fires only on a person's choice, so the updates made by _atualizar do not
        // write back. _zona() is evaluated at the click, which lets the same handler serve
        // whichever scope is selected then.
        connect(seletor, &QComboBox::activated, this, [this, seletor, c](int indice) {
            const auto nivel = static_cast<Permissao>(seletor->itemData(indice).toInt());
            assincrono::soltar(_permissoes.definir(_zona(), c, nivel),
                               QStringLiteral("[permissoes] porta: "));
        });
        linha->addWidget(seletor);
        coluna->addLayout(linha);
        _seletores << std::pair{c, seletor};
    }
    // Where the main test button of a page opens it.
    coluna->addSpacing(tema::espaco::m);
    auto* linhaDoDestino = new QHBoxLayout;
    linhaDoDestino->addWidget(componentes::rotulo(idioma::t(u"Destino padrão dos testes HTML"_s)), 1);
    _destino = new QComboBox;
    _destino->setObjectName(u"destino-previa"_s);
    const std::pair<DestinoPrevia, QString> destinos[] = {
        {DestinoPrevia::lumora, u"Lumora"_s},
        {DestinoPrevia::navegadorPadrao, idioma::t(u"Navegador padrão"_s)},
        {DestinoPrevia::edge, u"Microsoft Edge"_s},
        {DestinoPrevia::chrome, u"Google Chrome"_s},
    };
    for (const auto& [destino, nome] : destinos) _destino->addItem(nome, int(destino));
    connect(_destino, &QComboBox::activated, this, [this](int indice) {
        const auto destino = static_cast<DestinoPrevia>(_destino->itemData(indice).toInt());
        // The destination is read again after it is stored, so the box shows what was really kept.
        // The page may close during the wait, hence the QPointer; `previa` is a plain pointer and
        // must still exist.
        assincrono::soltar(
            [](QPointer<PermissoesPage> pagina, AnfitriaoDaPrevia* previa,
               DestinoPrevia destino) -> QCoro::Task<> {
                co_await Previa::definirDestinoPadrao(*previa, destino);
                if (pagina) pagina->_atualizar();
            }(this, &_previa, destino),
            u"[permissoes] destino da prévia: "_s);
    });
    linhaDoDestino->addWidget(_destino);
    coluna->addLayout(linhaDoDestino);
    coluna->addWidget(componentes::rotulo(
        idioma::t(u"O botão principal de testar usa este destino. Em Revisar, os dois destinos continuam disponíveis."_s),
        "secundario"));
    coluna->addStretch();
    // Connected once all the selectors exist, because _atualizar uses _escopo and _destino without
    // testing them.
    connect(&_permissoes, &Permissoes::mudou, this, &PermissoesPage::_atualizar);
    _atualizar();
}

// Returns null for a door that CapacidadeInfo::todas() did not list when the page was built.
QComboBox* PermissoesPage::seletorDe(Capacidade capacidade) const {
    for (const auto& [c, s] : _seletores)
        if (c == capacidade) return s;
    return nullptr;
}

// Brings each selector back to the stored state without raising signals. Entries are found by
// their stored value and not by position, so the order of the items can change freely; a value
// with no entry gives -1 and leaves the box blank.
void PermissoesPage::_atualizar() {
    for (const auto& [c, s] : _seletores) {
        const QSignalBlocker bloqueio(s);
        s->setCurrentIndex(s->findData(int(_permissoes.de(_zona(), c))));
    }
    if (const int i = _escopo->findData(_projetoDoEscopo); i >= 0) {
        const QSignalBlocker semSinal(_escopo);
        _escopo->setCurrentIndex(i);
    }
    const QSignalBlocker bloqueio(_destino);
    _destino->setCurrentIndex(_destino->findData(int(Previa::destinoPadrao(_previa))));
}
