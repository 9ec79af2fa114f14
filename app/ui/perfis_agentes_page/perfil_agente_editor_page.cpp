/*
 * Shows the form that creates or edits one agent profile and saves it. _campos holds the state of
 * the form: _montar builds the widgets once, their handlers write each change into _campos, and
 * _redesenhar copies the choices back to the widgets and shows or hides the dependent blocks.
 * salvar validates, turns _campos into a profile, waits for the store and then closes; a refusal
 * leaves the form open with its contents. Back, cancel and a finished save all end in _fechar.
 */
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/perfis_agentes_page/perfis_agentes_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace perfis_agentes_page;

namespace {

// Making the field the label's buddy links the two, so assistive tools can name the field by its
// label.
QLabel* rotuloDoCampo(const QString& texto, QWidget* campo) {
    QLabel* r = componentes::rotulo(texto, "secundario");
    r->setBuddy(campo);
    return r;
}

// The label starts hidden, and that hidden flag is what counts as "no error" for _validar and the
// erroDo... getters.
QLabel* erroDoCampo(const char* nome) {
    QLabel* e = componentes::textoSimples(QString(), tema::Papel::legenda, tema::atual().cores().erro);
    e->setObjectName(QString::fromLatin1(nome));
    e->setVisible(false);
    return e;
}

// A switch with its title and a wrapped subtitle at its left.
QWidget* linhaDoInterruptor(Interruptor*& chave, const char* nome, const QString& titulo,
                            const QString& subtitulo) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie));
    QLabel* sub = componentes::textoSimples(subtitulo, tema::Papel::legenda, c.naSuperficieVariante);
    sub->setWordWrap(true);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    // chave is an out parameter that fills the caller's member pointer, so a connect on that
    // switch has to come after this call.
    chave = new Interruptor;
    chave->setObjectName(QString::fromLatin1(nome));
    chave->setAccessibleName(titulo);
    h->addWidget(chave, 0, Qt::AlignVCenter);
    return linha;
}

// Text and visibility change together, so passing an empty text is how an earlier error is
// cleared.
void mostrarErro(QLabel* rotulo, const QString& texto) {
    rotulo->setText(texto);
    rotulo->setVisible(!texto.isEmpty());
}

} // namespace

// The order of the three calls matters: _montar takes the first texts from _campos, and
// _redesenhar needs the widgets that _montar creates. The body reads the members because the
// parameters have already been moved from.
PerfilAgenteEditorPage::PerfilAgenteEditorPage(std::optional<PerfilAgente> perfil, QString conta,
                                               QString projeto, ServicosDosPerfis servicos, QWidget* pai)
    : QWidget(pai), _perfil(std::move(perfil)), _conta(std::move(conta)), _projetoInicial(std::move(projeto)),
      _s(std::move(servicos)) {
    setObjectName(u"perfil-agente-editor"_s);
    _campos = camposIniciais(_perfil, _projetoInicial, _s.provedores);
    _montar();
    _redesenhar();
}

// Looks the provider up on each call by the id in _campos, not by the row of the box, so a handler
// that has just written a new id gets the new provider at once.
std::optional<ProviderProfile> PerfilAgenteEditorPage::provedorSelecionado() const {
    return provedorPorId(_s.provedores, _campos.provedorId);
}

// isHidden tells only whether this label itself was hidden. isVisible would also be false while
// the page or a block around the label is not on screen, and a real error would read as none.
QString PerfilAgenteEditorPage::erroDoNome() const {
    return _erroNome->isHidden() ? QString() : _erroNome->text();
}
QString PerfilAgenteEditorPage::erroDoProvedor() const {
    return _erroProvedor->isHidden() ? QString() : _erroProvedor->text();
}
QString PerfilAgenteEditorPage::erroDoModelo() const {
    return _erroModelo->isHidden() ? QString() : _erroModelo->text();
}

// Runs once. The text fields get their contents here and are not refilled later; whatever depends
// on a choice is left to _redesenhar.
void PerfilAgenteEditorPage::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);
    const QString titulo =
        _perfil ? idioma::t(u"Editar perfil de agente"_s) : idioma::t(u"Novo perfil de agente"_s);
    auto* voltar = Navegador::botaoVoltar(this);
    // Back is a cancel: the list learns of it as of any close.
    voltar->disconnect();
    // Has to follow the disconnect, which drops the connections of all the button's signals and
    // would take this one too.
    connect(voltar, &QToolButton::clicked, this, &PerfilAgenteEditorPage::_fechar);
    fora->addWidget(componentes::barraDePagina(voltar, titulo));
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 900);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem, 1);
    coluna->setSpacing(tema::espaco::p);

    QLabel* explica = componentes::textoSimples(
        idioma::t(
            u"Defina como este especialista trabalha. As permissões finais sempre serão a interseção entre "
            u"o chat e este perfil."_s),
        tema::Papel::corpo, c.naSuperficieVariante);
    explica->setWordWrap(true);
    coluna->addWidget(explica);

    // The name and the colour side by side, wrapping on a narrow window.
    auto* nomeECor = new LayoutDeFluxo(tema::espaco::g, tema::espaco::p);
    auto* blocoNome = new QWidget;
    blocoNome->setMinimumWidth(280);
    auto* vNome = new QVBoxLayout(blocoNome);
    vNome->setContentsMargins(0, 0, 0, 0);
    vNome->setSpacing(tema::espaco::xxs);
    _nome = new QLineEdit(_campos.nome);
    _nome->setObjectName(u"perfil-agente-nome"_s);
    vNome->addWidget(rotuloDoCampo(idioma::t(u"Nome"_s), _nome));
    vNome->addWidget(_nome);
    _erroNome = erroDoCampo("erro-nome");
    vNome->addWidget(_erroNome);
    // textEdited fires for what the person types and not for setText. No redraw is needed, as no
    // other widget depends on the name.
    connect(_nome, &QLineEdit::textEdited, this, [this](const QString& t) { _campos.nome = t; });
    nomeECor->addWidget(blocoNome);
    _cores = new QWidget;
    auto* vCor = new QVBoxLayout(_cores);
    vCor->setContentsMargins(0, 0, 0, 0);
    vCor->setSpacing(tema::espaco::xxs);
    vCor->addWidget(componentes::rotulo(idioma::t(u"Cor"_s), "secundario"));
    auto* amostras = new QHBoxLayout;
    amostras->setSpacing(tema::espaco::xs);
    for (const qint64 cor : paleta()) {
        auto* b = new QToolButton;
        // The colour value is part of the object name, and _redesenhar finds the chosen swatch by
        // rebuilding that name. Both places must keep the same form.
        b->setObjectName(u"perfil-cor-"_s + QString::number(cor));
        b->setCheckable(true);
        b->setFixedSize(30, 30);
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(
            idioma::t(u"Cor {n}"_s).replace(u"{n}"_s, QString::number(paleta().indexOf(cor) + 1)));
        // The low 32 bits are read as alpha, red, green and blue: 0xFF336699 is an opaque colour
        // with red 0x33, green 0x66 and blue 0x99.
        const QColor qc = QColor::fromRgba(static_cast<QRgb>(cor & 0xFFFFFFFFLL));
        b->setStyleSheet(
            u"QToolButton { background: %1; border-radius: 15px; border: 2px solid transparent; }"
            u"QToolButton:checked { border: 3px solid %2; }"_s.arg(tema::css(qc), tema::css(c.naSuperficie)));
        // A click toggles a checkable button by itself, and the swatches are in no exclusive
        // group. The redraw unchecks the previous swatch, and checks this one again when it was
        // already the chosen one.
        connect(b, &QToolButton::clicked, this, [this, cor] {
            _campos.cor = cor;
            _redesenhar();
        });
        amostras->addWidget(b);
    }
    vCor->addLayout(amostras);
    nomeECor->addWidget(_cores);
    coluna->addLayout(nomeECor);

    _descricao = new QLineEdit(_campos.descricao);
    _descricao->setObjectName(u"perfil-agente-descricao"_s);
    _descricao->setPlaceholderText(idioma::t(u"Descrição curta mostrada ao modelo"_s));
    connect(_descricao, &QLineEdit::textEdited, this, [this](const QString& t) { _campos.descricao = t; });
    coluna->addWidget(rotuloDoCampo(idioma::t(u"Descrição"_s), _descricao));
    coluna->addWidget(_descricao);

    coluna->addWidget(
        componentes::textoSimples(idioma::t(u"Escopo"_s), tema::Papel::tituloDeLista, c.naSuperficie, true));
    auto* segmentos = new QHBoxLayout;
    segmentos->setSpacing(tema::espaco::xs);
    // A button group is exclusive by default, so checking one scope unchecks the other and a click
    // on the checked one cannot leave both off.
    auto* grupo = new QButtonGroup(this);
    _usuario = componentes::botao(idioma::t(u"Usuário"_s), "ficha");
    _usuario->setObjectName(u"escopo-usuario"_s);
    _deProjeto = componentes::botao(idioma::t(u"Projeto"_s), "ficha");
    _deProjeto->setObjectName(u"escopo-projeto"_s);
    for (QPushButton* b : {_usuario, _deProjeto}) {
        b->setCheckable(true);
        grupo->addButton(b);
        segmentos->addWidget(b);
    }
    segmentos->addStretch(1);
    connect(_usuario, &QPushButton::clicked, this, [this] {
        _campos.escopo = EscopoPerfilAgente::usuario;
        _redesenhar();
    });
    connect(_deProjeto, &QPushButton::clicked, this, [this] {
        _campos.escopo = EscopoPerfilAgente::projeto;
        _redesenhar();
    });
    coluna->addLayout(segmentos);
    _blocoProjeto = new QWidget;
    auto* vProjeto = new QVBoxLayout(_blocoProjeto);
    vProjeto->setContentsMargins(0, 0, 0, 0);
    _projeto = new QComboBox;
    _projeto->setObjectName(u"perfil-agente-projeto"_s);
    vProjeto->addWidget(rotuloDoCampo(idioma::t(u"Projeto"_s), _projeto));
    vProjeto->addWidget(_projeto);
    // activated fires only when the person picks a row. currentIndexChanged would also fire while
    // _redesenhar clears and refills the box, and would overwrite the project with passing values.
    connect(_projeto, &QComboBox::activated, this,
            [this](int i) { _campos.projeto = _projeto->itemText(i); });
    coluna->addWidget(_blocoProjeto);

    _modo = new QComboBox;
    _modo->setObjectName(u"perfil-agente-modo"_s);
    _modo->addItem(idioma::t(u"Herdar da conversa"_s), u"herdar"_s);
    _modo->addItem(idioma::t(u"Usar modelo fixo"_s), u"fixo"_s);
    // The rows are told apart by position, 0 to inherit and 1 for a fixed model, and _redesenhar
    // sets the same numbers. A new or moved row has to be changed in both.
    connect(_modo, &QComboBox::activated, this, [this](int i) {
        _campos.modoModelo = i == 1 ? ModeloPerfilAgente::fixo : ModeloPerfilAgente::herdar;
        _redesenhar();
    });
    coluna->addWidget(rotuloDoCampo(idioma::t(u"Modelo"_s), _modo));
    coluna->addWidget(_modo);
    _blocoFixo = new QWidget;
    auto* vFixo = new QVBoxLayout(_blocoFixo);
    vFixo->setContentsMargins(0, 0, 0, 0);
    vFixo->setSpacing(tema::espaco::xxs);
    _provedor = new QComboBox;
    _provedor->setObjectName(u"perfil-agente-provedor"_s);
    vFixo->addWidget(rotuloDoCampo(idioma::t(u"Provedor"_s), _provedor));
    vFixo->addWidget(_provedor);
    _erroProvedor = erroDoCampo("erro-provedor");
    vFixo->addWidget(_erroProvedor);
    connect(_provedor, &QComboBox::activated, this, [this](int i) {
        // The id must be stored first, because provedorSelecionado on the next lines reads it from
        // _campos.
        _campos.provedorId = _provedor->itemData(i).toString();
        // Another provider: its own default model, none when it has none.
        const std::optional<ProviderProfile> p = provedorSelecionado();
        _campos.modelo = p ? p->model : QString();
        _redesenhar();
    });
    _modelo = new QComboBox;
    _modelo->setObjectName(u"perfil-agente-modelo"_s);
    vFixo->addWidget(rotuloDoCampo(idioma::t(u"Modelo fixo"_s), _modelo));
    vFixo->addWidget(_modelo);
    _erroModelo = erroDoCampo("erro-modelo");
    vFixo->addWidget(_erroModelo);
    connect(_modelo, &QComboBox::activated, this, [this](int i) { _campos.modelo = _modelo->itemText(i); });
    coluna->addWidget(_blocoFixo);

    coluna->addWidget(linhaDoInterruptor(
        _restringir, "perfil-agente-restringir", idioma::t(u"Restringir ferramentas"_s),
        idioma::t(
            u"Desligado herda todas as ferramentas do chat. Ligado permite somente as marcadas abaixo."_s)));
    // Only the flag changes here. The marked names stay in ferramentas, so switching off and on
    // again brings the same marks back.
    connect(_restringir, &Interruptor::clicked, this, [this](bool ligado) {
        _campos.restringirFerramentas = ligado;
        _redesenhar();
    });
    _blocoFerramentas = new QFrame;
    _blocoFerramentas->setObjectName(u"perfil-agente-ferramentas"_s);
    _blocoFerramentas->setProperty("papel", u"cartao"_s);
    _chips = new QVBoxLayout(_blocoFerramentas);
    _chips->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    coluna->addWidget(_blocoFerramentas);

    _systemPrompt = new QPlainTextEdit(_campos.systemPrompt);
    _systemPrompt->setObjectName(u"perfil-agente-system-prompt"_s);
    _systemPrompt->setPlaceholderText(idioma::t(u"Descreva o papel e as regras deste agente..."_s));
    // The limits follow the font: with a line spacing of 16 the box is between 16 * 4 + 12 = 76
    // and 16 * 10 + 12 = 172 pixels high, and a longer prompt scrolls inside it.
    const int altura = _systemPrompt->fontMetrics().lineSpacing();
    _systemPrompt->setMinimumHeight(altura * 4 + 12);
    _systemPrompt->setMaximumHeight(altura * 10 + 12);
    // This signal carries no text, so the whole prompt is read again on each change. The first
    // text was given to the constructor, before this connection, and does not come through here.
    connect(_systemPrompt, &QPlainTextEdit::textChanged, this,
            [this] { _campos.systemPrompt = _systemPrompt->toPlainText(); });
    coluna->addWidget(rotuloDoCampo(idioma::t(u"System prompt"_s), _systemPrompt));
    coluna->addWidget(_systemPrompt);

    coluna->addWidget(linhaDoInterruptor(
        _injetar, "perfil-agente-injetar-agents", idioma::t(u"Injetar AGENTS.md"_s),
        idioma::t(
            u"Inclui as instruções AGENTS.md aplicáveis ao projeto, além das regras normais do Lumora."_s)));
    // No other widget depends on this switch, so it needs no redraw.
    connect(_injetar, &Interruptor::clicked, this, [this](bool ligado) { _campos.injetarAgentsMd = ligado; });
    coluna->addStretch(1);

    // The bar under the body: it stays in view however long the form is.
    auto* barra = new QWidget;
    barra->setObjectName(u"perfil-agente-barra"_s);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    h->addStretch(1);
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"cancelar-perfil-agente"_s);
    connect(_cancelar, &QPushButton::clicked, this, &PerfilAgenteEditorPage::_fechar);
    h->addWidget(_cancelar);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"salvar-perfil-agente"_s);
    connect(_salvar, &QPushButton::clicked, this, [this] { assincrono::soltar(salvar(), u"[perfis] "_s); });
    h->addWidget(_salvar);
    fora->addWidget(componentes::divisor());
    fora->addWidget(barra);
}

// Brings the widgets in line with _campos, refilling the boxes and rebuilding the tool chips each
// time. It leaves the name, description and prompt alone, so a redraw does not move the cursor or
// lose the undo history there.
void PerfilAgenteEditorPage::_redesenhar() {
    for (QToolButton* b : _cores->findChildren<QToolButton*>())
        b->setChecked(b->objectName() == u"perfil-cor-"_s + QString::number(_campos.cor));

    const QStringList projetos = projetosOferecidos(_s.projetos, _projetoInicial, _campos.projeto);
    // With no project to offer, the project scope cannot be picked; a profile that already has
    // that scope still shows it checked.
    _deProjeto->setEnabled(!projetos.isEmpty());
    // The exclusive group ignores an attempt to uncheck its checked button. When the scope moves
    // to project, this line changes nothing and the check on the next one is what clears the user
    // button.
    _usuario->setChecked(_campos.escopo == EscopoPerfilAgente::usuario);
    _deProjeto->setChecked(_campos.escopo == EscopoPerfilAgente::projeto);
    _blocoProjeto->setVisible(_campos.escopo == EscopoPerfilAgente::projeto);
    _projeto->clear();
    // Filling an empty box selects its first row by itself, so the index has to be set afterwards.
    // A project that is not in the list gives -1, which leaves nothing selected.
    _projeto->addItems(projetos);
    // Shown only when offered exactly; the save then asks for a project.
    _projeto->setCurrentIndex(projetos.indexOf(_campos.projeto));

    const bool fixo = _campos.modoModelo == ModeloPerfilAgente::fixo;
    _modo->setCurrentIndex(fixo ? 1 : 0);
    _blocoFixo->setVisible(fixo);
    _provedor->clear();
    for (const ProviderProfile& p : _s.provedores.provedores())
        _provedor->addItem(p.name, p.id);
    // An id that is no longer among the providers gives -1, so the box stays blank and _validar
    // asks for a provider. The model box below works the same way.
    _provedor->setCurrentIndex(_provedor->findData(_campos.provedorId));
    const QStringList modelos = modelosOferecidos(provedorSelecionado(), _campos.modelo);
    _modelo->clear();
    _modelo->addItems(modelos);
    _modelo->setCurrentIndex(modelos.indexOf(_campos.modelo));

    _restringir->setChecked(_campos.restringirFerramentas);
    _blocoFerramentas->setVisible(_campos.restringirFerramentas);
    // The old chips go first; without this each redraw would add another set under the last one.
    componentes::esvaziar(_chips);
    if (_campos.restringirFerramentas) {
        const QList<FerramentaOferecida> catalogo = catalogoDeFerramentas(_s.mcp);
        if (catalogo.isEmpty()) {
            QLabel* nada =
                componentes::textoSimples(idioma::t(u"Nenhuma ferramenta disponível neste aparelho."_s),
                                          tema::Papel::corpo, tema::atual().cores().naSuperficieVariante);
            nada->setObjectName(u"sem-ferramentas"_s);
            _chips->addWidget(nada);
        } else {
            auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs);
            for (const FerramentaOferecida& f : catalogo) {
                // Tool and server names come from outside: shown as written.
                auto* chip =
                    componentes::botao(componentes::textoDeBotao(f.nome + u" · "_s + f.grupo), "ficha");
                chip->setObjectName(u"perfil-ferramenta-"_s + f.nome);
                chip->setCheckable(true);
                // Set before the connect below, so that drawing the stored marks does not run the
                // handler.
                chip->setChecked(_campos.ferramentas.contains(f.nome));
                const QString nome = f.nome;
                // This handler must not call _redesenhar, which would discard the chip while its
                // own signal is still running. The chip already shows its new state, so updating
                // the list is enough.
                connect(chip, &QPushButton::toggled, this, [this, nome](bool marcado) {
                    // The test keeps each name from being added twice. Only the tool's name is
                    // stored; the group is just part of the chip's text.
                    if (marcado && !_campos.ferramentas.contains(nome)) _campos.ferramentas << nome;
                    if (!marcado) _campos.ferramentas.removeAll(nome);
                });
                fluxo->addWidget(chip);
            }
            _chips->addLayout(fluxo);
        }
    }
    _injetar->setChecked(_campos.injetarAgentsMd);
    _cancelar->setEnabled(!_salvando);
    _salvar->setEnabled(!_salvando);
}

// All three labels are set on each call before anything is returned, so every missing field shows
// at once and mended ones are cleared. With an inherited model, the provider and model errors are
// cleared whatever the boxes hold.
bool PerfilAgenteEditorPage::_validar() {
    const bool fixo = _campos.modoModelo == ModeloPerfilAgente::fixo;
    mostrarErro(_erroNome, _campos.nome.trimmed().isEmpty() ? idioma::t(u"Informe um nome."_s) : QString());
    // Tests the row of the box and not the stored id: an id whose provider is not offered has no
    // row and counts as missing.
    mostrarErro(_erroProvedor,
                fixo && _provedor->currentIndex() < 0 ? idioma::t(u"Escolha um provedor."_s) : QString());
    mostrarErro(_erroModelo,
                fixo && _modelo->currentIndex() < 0 ? idioma::t(u"Escolha um modelo."_s) : QString());
    return _erroNome->isHidden() && _erroProvedor->isHidden() && _erroModelo->isHidden();
}

// A second call during a save returns at once. The mark and the redraw come before the wait, so
// both bottom buttons are disabled while the store works.
QCoro::Task<> PerfilAgenteEditorPage::salvar() {
    if (_salvando || !_validar()) co_return;
    // The project has no error label of its own, so this check stands outside _validar and answers
    // with a notice at the top.
    if (_campos.escopo == EscopoPerfilAgente::projeto && _campos.projeto.trimmed().isEmpty()) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Escolha um projeto para este perfil."_s));
        co_return;
    }
    _salvando = true;
    _redesenhar();
    QPointer<PerfilAgenteEditorPage> eu(this);
    PerfisAgente& perfis = _s.perfis;
    // The profile is a local copy in the coroutine's frame: it lives through the wait even if the
    // page is closed, and typing meanwhile changes _campos but not what is being saved.
    const PerfilAgente perfil = perfilParaSalvar(_campos, _perfil, _conta, relogio::agoraMs());
    QString falha;
    try {
        co_await perfis.salvar(perfil);
    } catch (...) {
        // current_exception only holds the failure inside the handler, so its sentence is made
        // here and used after the check below.
        falha = fraseDaRecusa(std::current_exception());
    }
    // The back button stays enabled during a save, so the page may have been closed and destroyed
    // by now. Its members must not be touched before this check.
    if (!eu) co_return;
    if (falha.isEmpty()) {
        eu->_fechar();
        co_return;
    }
    // Everything typed stays; the person can mend it and save again.
    eu->_salvando = false;
    eu->_redesenhar();
    AvisoNoTopo::avisarNoTopo(eu.data(), falha);
}

// Several paths can lead here, such as back pressed while a save is finishing; _fechado lets only
// the first one through, so fechou is emitted once. The signal goes out before the page is taken
// from the navigator, and a page outside any navigator only emits it.
void PerfilAgenteEditorPage::_fechar() {
    if (_fechado) return;
    _fechado = true;
    Q_EMIT fechou();
    if (Navegador* nav = Navegador::de(this)) nav->retirar(this);
}
