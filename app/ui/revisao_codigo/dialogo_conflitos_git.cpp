/*
 * Walks the person through the files in conflict, one at a time: both sides are shown read-only
 * above an editable result. _carregar reads the selected file and fills the editor; _salvar sends
 * the edited text through the Git flow, drops the file from the list and loads the next one, until
 * the list is empty and _fechar receives the last output. Both are coroutines that share the
 * selection and the loaded content, so after waiting on the flow they check that the dialog still
 * exists before touching it. mostrar puts the dialog in a panel and turns the way it closed into
 * its own result.
 */
#include "ui/revisao_codigo/dialogo_conflitos_git.h"

#include "core/base/assincrono.h"
#include "core/git/git_mensagens.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Conflict texts come from the repository: a plain editor, never markup.
QPlainTextEdit* editorMonoDoConflito(bool somenteLeitura) {
    auto* e = new QPlainTextEdit;
    e->setReadOnly(somenteLeitura);
    e->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set after setReadOnly, which resets these flags; it adds selection by keyboard, so a side
    // can be copied without the mouse.
    if (somenteLeitura) e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return e;
}

} // namespace

LadoConflito::LadoConflito(const QString& titulo, QWidget* pai) : QFrame(pai) {
    const tema::Cores& c = tema::atual().cores();
    // The selector names the class so that the border stays on this frame; a rule without it would
    // also reach the title and the editor inside.
    setStyleSheet(u"LadoConflito { border: 1px solid %1; border-radius: %2px; }"_s.arg(
        tema::css(c.contornoVariante), QString::number(tema::raio::pequeno)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, tema::espaco::p, 0, 0);
    col->setSpacing(tema::espaco::xs);
    auto* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    t->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
    col->addWidget(t);
    col->addWidget(componentes::divisor());
    _texto = editorMonoDoConflito(true);
    _texto->setObjectName(u"texto-do-lado"_s);
    _texto->setFrameShape(QFrame::NoFrame);
    col->addWidget(_texto, 1);
}

void LadoConflito::definirTexto(const QString& texto) {
    _texto->setPlainText(texto);
}

QString LadoConflito::texto() const {
    return _texto->toPlainText();
}

// `fechar` gets nullopt when the person closes the dialog, and the output of the last save once no
// file is left.
DialogoConflitosGit::DialogoConflitosGit(FluxoGit fluxo, QStringList arquivos,
                                         std::function<void(std::optional<QString>)> fechar, QWidget* pai)
    : QWidget(pai), _fluxo(std::move(fluxo)), _arquivos(std::move(arquivos)), _fechar(std::move(fechar)) {
    setObjectName(u"dialogo-conflitos-git"_s);
    // The panel gives the dialog its whole height: the sides and the editor fill it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    _selecionado = _arquivos.value(0);
    const tema::Cores& c = tema::atual().cores();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    col->setSpacing(tema::espaco::m);

    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    cabeca->addWidget(componentes::iconeFixo(u"hub"_s, c.primaria, tema::icone::acao), 0, Qt::AlignTop);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(tema::espaco::xxs);
    titulos->addWidget(
        componentes::textoSimples(idioma::t(u"Resolver conflitos"_s), tema::Papel::tituloDeDialogo, c.naSuperficie));
    auto* sub = componentes::textoSimples(idioma::t(u"Escolha ou edite o resultado. Nada é decidido automaticamente."_s),
                                          tema::Papel::legenda, c.naSuperficieVariante);
    sub->setWordWrap(true);
    titulos->addWidget(sub);
    cabeca->addLayout(titulos, 1);
    _fecharBotao = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    _fecharBotao->setObjectName(u"fechar-conflitos"_s);
    QPointer<DialogoConflitosGit> eu(this);
    // Closing reports nullopt even when some files of the list were already saved.
    connect(_fecharBotao, &QToolButton::clicked, this, [eu] {
        if (eu && eu->_fechar) eu->_fechar(std::nullopt);
    });
    cabeca->addWidget(_fecharBotao, 0, Qt::AlignTop);
    col->addLayout(cabeca);

    col->addWidget(componentes::textoSimples(idioma::t(u"Arquivo em conflito"_s), tema::Papel::legenda,
                                             c.naSuperficieVariante));
    _escolha = new QComboBox;
    _escolha->setObjectName(u"arquivo-em-conflito"_s);
    // The box is sized for 20 characters rather than for its longest path, so a deep path can't
    // widen the dialog. The open list cuts paths in the middle, which keeps the file name
    // readable.
    _escolha->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _escolha->setMinimumContentsLength(20);
    _escolha->view()->setTextElideMode(Qt::ElideMiddle);
    // `activated` fires only when the person chooses, not on setCurrentIndex, so _corpo can refill
    // the box without starting another load.
    connect(_escolha, &QComboBox::activated, this, [this](int i) { selecionar(_escolha->itemText(i)); });
    col->addWidget(_escolha);

    // _corpo picks the pages by index, so the order they are added in matters: 0 is the loading
    // ring, 1 the unreadable notice, 2 the sides and the result.
    _pilha = new QStackedWidget;
    _pilha->setObjectName(u"corpo-dos-conflitos"_s);
    auto* carregando = new QWidget;
    auto* colCarga = new QVBoxLayout(carregando);
    colCarga->addStretch();
    colCarga->addWidget(componentes::girador(28, 3), 0, Qt::AlignHCenter);
    colCarga->addStretch();
    _pilha->addWidget(carregando);
    auto* ilegivel = componentes::textoSimples(idioma::t(u"Não consegui ler este conflito."_s), tema::Papel::corpo,
                                               c.naSuperficieVariante);
    ilegivel->setObjectName(u"conflito-ilegivel"_s);
    ilegivel->setAlignment(Qt::AlignCenter);
    _pilha->addWidget(ilegivel);
    auto* conteudo = new QWidget;
    auto* colConteudo = new QVBoxLayout(conteudo);
    colConteudo->setContentsMargins(0, 0, 0, 0);
    colConteudo->setSpacing(tema::espaco::p);
    // Kept as a member because resizeEvent turns it from a row into a column in a narrow window.
    _lados = new QBoxLayout(QBoxLayout::LeftToRight);
    _lados->setSpacing(tema::espaco::p);
    _atual = new LadoConflito(idioma::t(u"Atual"_s));
    _atual->setObjectName(u"lado-atual"_s);
    _recebido = new LadoConflito(idioma::t(u"Recebido"_s));
    _recebido->setObjectName(u"lado-recebido"_s);
    _lados->addWidget(_atual, 1);
    _lados->addWidget(_recebido, 1);
    colConteudo->addLayout(_lados, 4);
    colConteudo->addWidget(componentes::divisor());
    auto* colResultado = new QVBoxLayout;
    colResultado->setSpacing(tema::espaco::xs);
    colResultado->addWidget(componentes::textoSimples(idioma::t(u"Resultado final"_s), tema::Papel::legenda,
                                                      c.naSuperficieVariante));
    _resultado = editorMonoDoConflito(false);
    _resultado->setObjectName(u"resultado-final"_s);
    _resultado->setPlaceholderText(idioma::t(u"Resultado final"_s));
    colResultado->addWidget(_resultado, 1);
    colConteudo->addLayout(colResultado, 3);
    _pilha->addWidget(conteudo);
    col->addWidget(_pilha, 1);

    _linhaDaMensagem = new RotuloLimitado(QString(), 2);
    _linhaDaMensagem->setObjectName(u"mensagem-dos-conflitos"_s);
    _linhaDaMensagem->hide();
    col->addWidget(_linhaDaMensagem);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    _usarAtual = componentes::botao(idioma::t(u"Usar atual"_s));
    _usarAtual->setObjectName(u"usar-atual"_s);
    _usarRecebido = componentes::botao(idioma::t(u"Usar recebido"_s));
    _usarRecebido->setObjectName(u"usar-recebido"_s);
    _salvarBotao = componentes::botao(idioma::t(u"Salvar resolução"_s), "preenchido");
    _salvarBotao->setObjectName(u"salvar-resolucao"_s);
    _salvarBotao->setIcon(recursos::iconeDaInterface(u"marcado"_s, c.naPrimaria));
    // The ring stands where the tick is while a save runs; no layout, so the button keeps its size.
    _giradorDoSalvar = componentes::girador(16, 2);
    _giradorDoSalvar->setParent(_salvarBotao);
    _giradorDoSalvar->hide();
    connect(_usarAtual, &QPushButton::clicked, this, [this] {
        // Replaces the whole result, including what was typed by hand; with nothing loaded it
        // empties the editor.
        _resultado->setPlainText(_conteudo ? _conteudo->atual : QString());
    });
    connect(_usarRecebido, &QPushButton::clicked, this, [this] {
        _resultado->setPlainText(_conteudo ? _conteudo->recebido : QString());
    });
    connect(_salvarBotao, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->_salvar(), u"[conflitos] salvar: "_s);
    });
    botoes->addWidget(_usarAtual);
    botoes->addWidget(_usarRecebido);
    botoes->addStretch();
    botoes->addWidget(_salvarBotao);
    col->addLayout(botoes);

    _corpo();
    // Started last: the task runs at once up to its first wait, and by then it has already used
    // the message line, the file box and the stack.
    assincrono::soltar(_carregar(), u"[conflitos] carregar: "_s);
}

void DialogoConflitosGit::_mostrarMensagem(const QString& texto) {
    _mensagem = texto;
    _linhaDaMensagem->setText(texto);
    _linhaDaMensagem->setVisible(!texto.isEmpty());
}

void DialogoConflitosGit::_corpo() {
    _escolha->clear();
    _escolha->addItems(_arquivos);
    // indexOf gives -1 for a path that is not in the list, and the first entry is chosen instead.
    _escolha->setCurrentIndex(std::max(0, int(_arquivos.indexOf(_selecionado))));
    for (int i = 0; i < _escolha->count(); ++i)
        _escolha->setItemData(i, componentes::dicaLiteral(_arquivos.value(i)), Qt::ToolTipRole);
    // Loading wins over the rest; after it, content shows page 2 and its absence page 1.
    _pilha->setCurrentIndex(_carregando ? 0 : _conteudo ? 2 : 1);
    // The result editor is not filled here: _carregar does that when a load ends.
    if (_conteudo) {
        _atual->definirTexto(_conteudo->atual);
        _recebido->definirTexto(_conteudo->recebido);
    }
}

void DialogoConflitosGit::_definirSalvando(bool salvando) {
    _salvando = salvando;
    // The close button and the file box are blocked too, so neither the dialog nor the selection
    // changes through them while the save is pending.
    for (QWidget* w : std::initializer_list<QWidget*>{_fecharBotao, _escolha, _usarAtual, _usarRecebido, _salvarBotao})
        w->setEnabled(!salvando);
    const tema::Cores& c = tema::atual().cores();
    _salvarBotao->setIcon(salvando ? QIcon() : recursos::iconeDaInterface(u"marcado"_s, c.naPrimaria));
    // Placed on each save because the button's height is known only after layout: a 36-pixel
    // button and a 16-pixel ring give y = 10.
    _giradorDoSalvar->move(tema::espaco::m, (_salvarBotao->height() - _giradorDoSalvar->height()) / 2);
    _giradorDoSalvar->setVisible(salvando);
}

void DialogoConflitosGit::selecionar(const QString& caminho) {
    // Choosing the file already shown does nothing, so the edits in the result survive it.
    if (_salvando || !_arquivos.contains(caminho) || caminho == _selecionado) return;
    _selecionado = caminho;
    assincrono::soltar(_carregar(), u"[conflitos] carregar: "_s);
}

QCoro::Task<> DialogoConflitosGit::_carregar() {
    QPointer<DialogoConflitosGit> eu(this);
    // Each load takes a new number. If file A starts as 1 and B as 2 before A answers, A finds 1
    // != 2 and leaves without touching the screen.
    const int geracao = ++_geracao;
    const QString caminho = _selecionado;
    // A copy in the coroutine's own frame, like the path: the dialog may be destroyed during the
    // wait, and its members with it.
    const FluxoGit fluxo = _fluxo;
    _carregando = true;
    // Emptied before the wait, so the previous file's sides can't be saved or copied into the
    // result while the new one loads.
    _conteudo.reset();
    _mostrarMensagem(QString());
    _corpo();
    std::optional<ConteudoConflitoGit> lido;
    QString falha;
    try {
        lido = co_await fluxo.carregarConflito(caminho);
    } catch (const FalhaGitParalelo& e) {
        falha = e.frase();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    // The person chose another file meanwhile: that load is the one that counts.
    if (!eu || geracao != _geracao) co_return;
    // After an exception `lido` is still empty, which makes _corpo show the unreadable notice,
    // with the reason in the message line below.
    _conteudo = lido;
    // The result starts as the current side, ready to be edited or replaced.
    _resultado->setPlainText(lido ? lido->atual : QString());
    _carregando = false;
    _corpo();
    if (!falha.isEmpty()) _mostrarMensagem(falha);
}

QCoro::Task<> DialogoConflitosGit::_salvar() {
    // Nothing is saved before a file has loaded, while another load runs or while a save is
    // pending.
    if (!_conteudo || _salvando || _carregando) co_return;
    QPointer<DialogoConflitosGit> eu(this);
    const FluxoGit fluxo = _fluxo;
    const QString caminho = _conteudo->caminho;
    const QString selecionado = _selecionado;
    // Path, list entry and text are all taken before the wait, so the save works on what was there
    // at the click.
    const QString texto = _resultado->toPlainText();
    _definirSalvando(true);
    ResultadoDoFluxoGit r;
    try {
        r = co_await fluxo.resolverConflito(caminho, texto);
    } catch (const FalhaGitParalelo& e) {
        // Exceptions become a failed result, so success and failure share the path below that
        // gives the buttons back.
        r = ResultadoDoFluxoGit{.ok = false, .saida = e.frase()};
    } catch (const std::exception& e) {
        r = ResultadoDoFluxoGit{.ok = false, .saida = QString::fromUtf8(e.what())};
    }
    if (!eu) co_return;
    _definirSalvando(false);
    _mostrarMensagem(git_mensagens::localizarSaidaGit(r.saida));
    // On failure the file stays in the list and the text in the editor, so the person can try
    // again.
    if (!r.ok) co_return;
    _arquivos.removeAll(selecionado);
    if (_arquivos.isEmpty()) {
        // The caller gets the flow's raw output, not the localized sentence shown in the message
        // line.
        if (_fechar) _fechar(r.saida);
        co_return;
    }
    // Goes back to the top of what remains: saving b out of a, b, c leaves a, c and loads a.
    _selecionado = _arquivos.first();
    co_await _carregar();
}

void DialogoConflitosGit::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Measures the window, not the dialog, so that the layout and tamanho apply the same limit to
    // the same width.
    const QBoxLayout::Direction d =
        dialogo_conflitos_git::empilhado(window()->width()) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Set only on a real change, since setting the direction invalidates the layout.
    if (_lados->direction() != d) _lados->setDirection(d);
}

bool dialogo_conflitos_git::empilhado(int larguraDaJanela) {
    // 759 stacks the sides; 760 puts them next to each other.
    return larguraDaJanela < 760;
}

QSize dialogo_conflitos_git::tamanho(QSize janela) {
    // A 600 x 500 window gives 588 x 488, a margin of 6 on each side when centred.
    if (empilhado(janela.width())) return {std::max(0, janela.width() - 12), std::max(0, janela.height() - 12)};
    // The margin of 48 wins over the minimum: a 1000 x 700 window gives 952 x 652, and a 770 x 500
    // one gives 722 x 452, below the 780 and 580 asked for. A 1600 x 1000 window stops at 1280 x
    // 840.
    const int largura = std::min(std::clamp(janela.width(), 780, 1280), janela.width() - 48);
    const int altura = std::min(std::clamp(janela.height(), 580, 840), janela.height() - 48);
    // Only the height can turn negative here, in a window under 48 high; the width is at least 760
    // - 48 = 712.
    return {largura, std::max(0, altura)};
}

QCoro::Task<std::optional<QString>> dialogo_conflitos_git::mostrar(QWidget* contexto, FluxoGit fluxo,
                                                                   QStringList arquivos) {
    if (!contexto || arquivos.isEmpty()) co_return std::nullopt;
    const QSize t = tamanho(contexto->window()->size());
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = t.width();
    opcoes.altura = t.height();
    opcoes.dispensavel = false;
    auto construir = [fluxo, arquivos](largura::Painel& painel) -> QWidget* {
        // The callback is kept by the dialog, so it holds a guarded pointer and does nothing once
        // the panel is gone.
        QPointer<largura::Painel> p = &painel;
        return new DialogoConflitosGit(fluxo, arquivos, [p](std::optional<QString> fim) {
            if (!p) return;
            // An empty output still travels as a value, so it stays distinct from a dialog closed
            // without finishing.
            p->fechar(fim ? std::optional<QVariant>(QVariant(*fim)) : std::optional<QVariant>());
        });
    };
    const std::optional<QVariant> r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    if (!r) co_return std::nullopt;
    co_return r->toString();
}
