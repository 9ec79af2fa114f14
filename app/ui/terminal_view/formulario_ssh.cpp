/*
 * Builds the SSH connection form, tests what was typed in it and turns the answer into a call to
 * Terminal::conectar. conectarSsh drives the flow: it records the account pair, reads the saved
 * password, opens the form in a panel and, once that closes, reads the server and the passwords
 * from the form before connecting. The closure conferir, shared by the flow and the form, asks
 * after waits whether the account is still the same; on a change it wipes the form and closes the
 * panel. escolherDoSsh opens a second panel listing ~/.ssh, and its pick goes into the form
 * through preencher.
 */
#include "ui/terminal_view/formulario_ssh.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/espera_com_prazo.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/selo/selo.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

// One field's group: its label right above it (the same small gap for every field).
QVBoxLayout* colunaSolta(QWidget*& dono) {
    // The new widget has no parent and comes back through `dono`: the caller must add it to a
    // layout, which is what ties its lifetime to the form.
    dono = new QWidget;
    dono->setObjectName(u"grupo"_s);
    auto* c = new QVBoxLayout(dono);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(tema::espaco::xs);
    return c;
}

// The prefix keeps the label's object name apart from its field's, which is the bare name: "porta"
// is the field and "rotulo-porta" its label.
QLabel* rotuloDoCampo(const QString& nome, const QString& rotulo) {
    auto* r = componentes::rotulo(rotulo, "legenda");
    r->setObjectName(u"rotulo-"_s + nome);
    return r;
}

// A labelled field in a group of its own, added to `coluna`; `grupo` gets the group.
QLineEdit* campo(const QString& nome, QVBoxLayout* coluna, const QString& rotulo,
                 QLabel** rotuloFeito = nullptr, QWidget** grupo = nullptr) {
    QWidget* dono = nullptr;
    QVBoxLayout* dentro = colunaSolta(dono);
    auto* r = rotuloDoCampo(nome, rotulo);
    if (rotuloFeito) *rotuloFeito = r;
    auto* c = new QLineEdit;
    c->setObjectName(nome);
    dentro->addWidget(r);
    dentro->addWidget(c);
    coluna->addWidget(dono);
    if (grupo) *grupo = dono;
    return c;
}

} // namespace

// The order matters: the widgets are built, then prefilled, and only then are the change signals
// connected, so prefilling triggers nothing. The explicit _definirStatus and _atualizar near the
// end then set the first visible state in one go.
FormularioSsh::FormularioSsh(OpcoesDoFormularioSsh opcoes, std::optional<QString> senhaSalva,
                             std::function<bool()> conta, QWidget* pai, Terminais& terminais)
    : QWidget(pai), _opcoes(std::move(opcoes)), _senhaSalva(std::move(senhaSalva)), _conta(std::move(conta)),
      _terminais(terminais) {
    setObjectName(u"formulario-ssh"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::m, tema::espaco::gg, tema::espaco::m);
    coluna->setSpacing(tema::espaco::m);
    // The default picker, replaceable from outside before a click. It starts in the user's .ssh
    // folder; when the home folder is unknown the start path is empty and Qt chooses the folder.
    seletorDeArquivo = [](QWidget* pai) {
        const QString ssh = ssh_config::pastaDoUsuario().value_or(QString());
        return QFileDialog::getOpenFileName(pai, idioma::t(u"Escolher arquivo de chave"_s),
                                            ssh.isEmpty() ? QString() : ssh + u"/.ssh"_s);
    };

    auto* topo = new QHBoxLayout;
    auto* titulo = componentes::rotulo(idioma::t(u"Conectar por SSH"_s), "tituloDeDialogo");
    titulo->setObjectName(u"titulo"_s);
    topo->addWidget(titulo, 1);
    botaoDoSsh = componentes::botao(idioma::t(u"Do ~/.ssh"_s));
    botaoDoSsh->setObjectName(u"do-ssh"_s);
    botaoDoSsh->setIcon(recursos::iconeDaInterface(u"pasta"_s, cores.primaria));
    topo->addWidget(botaoDoSsh);
    coluna->addLayout(topo);

    // Server and port side by side.
    auto* fileira = new QHBoxLayout;
    fileira->setSpacing(tema::espaco::m);
    auto* colunaDoServidor = new QVBoxLayout;
    auto* colunaDaPorta = new QVBoxLayout;
    QWidget* ladoPorta = nullptr;
    campoServidor = campo(u"servidor"_s, colunaDoServidor, idioma::t(u"Servidor"_s));
    campoPorta = campo(u"porta"_s, colunaDaPorta, idioma::t(u"Porta"_s), nullptr, &ladoPorta);
    campoPorta->setInputMethodHints(Qt::ImhDigitsOnly);
    ladoPorta->setFixedWidth(96);
    // The two columns were filled while they had no parent widget. Adding them to `fileira`, and
    // `fileira` to `coluna`, is what hands their groups over to the form.
    fileira->addLayout(colunaDoServidor, 1);
    fileira->addLayout(colunaDaPorta);
    coluna->addLayout(fileira);
    campoUsuario = campo(u"usuario"_s, coluna, idioma::t(u"Usuário"_s));
    // A saved password only changes the label and the placeholder: it is never put in the field.
    // Leaving the field empty is how the person uses it (see senhaEscolhida). An empty saved
    // password counts as none.
    const bool comSalva = _senhaSalva && !_senhaSalva->isEmpty();
    campoSenha = campo(u"senha"_s, coluna,
                       comSalva ? idioma::t(u"Senha salva neste aparelho"_s) : idioma::t(u"Senha"_s), &_rotuloDaSenha);
    campoSenha->setEchoMode(QLineEdit::Password);
    if (comSalva) campoSenha->setPlaceholderText(idioma::t(u"Digite somente para substituir"_s));

    // The key: always there to choose a file; its passphrase only once there is one.
    QWidget* grupoDaChave = nullptr;
    QVBoxLayout* daChave = colunaSolta(grupoDaChave);
    daChave->addWidget(rotuloDoCampo(u"chave"_s, idioma::t(u"Chave (opcional)"_s)));
    auto* linhaChave = new QHBoxLayout;
    linhaChave->setSpacing(tema::espaco::xs);
    campoChave = new QLineEdit;
    campoChave->setObjectName(u"chave"_s);
    // Read-only stops typing but not setText, so the path comes from the prefill, the file picker
    // or preencher, and each change of it still fires textChanged.
    campoChave->setReadOnly(true);
    campoChave->setPlaceholderText(idioma::t(u"Nenhuma: entra com a senha"_s));
    linhaChave->addWidget(campoChave, 1);
    botaoEscolherChave = componentes::botao(idioma::t(u"Escolher arquivo"_s));
    botaoEscolherChave->setObjectName(u"escolher-chave"_s);
    botaoEscolherChave->setIcon(recursos::iconeDaInterface(u"chave"_s, cores.primaria));
    linhaChave->addWidget(botaoEscolherChave);
    _semChave = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Não usar chave"_s));
    _semChave->setObjectName(u"sem-chave"_s);
    linhaChave->addWidget(_semChave);
    daChave->addLayout(linhaChave);
    coluna->addWidget(grupoDaChave);
    campoSenhaDaChave = campo(u"senha-da-chave"_s, coluna, idioma::t(u"Senha da chave (se tiver)"_s), nullptr,
                              &_linhaDaChave);
    campoSenhaDaChave->setEchoMode(QLineEdit::Password);

    auto* nota = componentes::rotulo(idioma::t(u"Senha validada fica protegida no cofre deste aparelho. Chaves PEM "
                                               u"podem vir do arquivo local ou do cofre da sua conta."_s),
                                     "legenda");
    nota->setObjectName(u"nota"_s);
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    _caixaDoStatus = new CaixaDeAviso(u"erro"_s, QString(), cores.erro);
    _caixaDoStatus->setObjectName(u"status"_s);
    coluna->addWidget(_caixaDoStatus);
    // This box only explains the rule; _atualizar is what keeps "Conectar" disabled until the test
    // has passed.
    if (_opcoes.exigirTeste) {
        auto* exigir = new CaixaDeAviso(
            u"interrogacao"_s, idioma::t(u"Teste a conexão antes de conectar. Se alterar os dados, teste novamente."_s));
        exigir->setObjectName(u"exigir-teste"_s);
        coluna->addWidget(exigir);
    }

    // Room the form does not need goes under the fields, never between a label and its field.
    coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _girador = componentes::girador(16, 2);
    _girador->setObjectName(u"testando"_s);
    botoes->addWidget(_girador);
    botaoTestar = componentes::botao(idioma::t(u"Testar"_s));
    botaoTestar->setObjectName(u"testar"_s);
    botaoTestar->setIcon(recursos::iconeDaInterface(u"rede"_s, cores.primaria));
    botoes->addWidget(botaoTestar);
    botaoCancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    botaoCancelar->setObjectName(u"cancelar"_s);
    botoes->addWidget(botaoCancelar);
    botaoConectar = componentes::botao(idioma::t(u"Conectar"_s), "preenchido");
    botaoConectar->setObjectName(u"conectar"_s);
    botoes->addWidget(botaoConectar);
    coluna->addLayout(botoes);

    if (_opcoes.pre) {
        campoServidor->setText(_opcoes.pre->host);
        campoUsuario->setText(_opcoes.pre->usuario);
        campoPorta->setText(QString::number(_opcoes.pre->porta));
        campoChave->setText(_opcoes.pre->chave);
    } else {
        // Without a prefill the port starts at 22, the same value montar() falls back to when the
        // text is not a number.
        campoPorta->setText(u"22"_s);
    }

    // textEdited fires for typing alone, not for setText, so code that fills the fields has to
    // clear the status itself.
    for (QLineEdit* c : {campoServidor, campoPorta})
        connect(c, &QLineEdit::textEdited, this, [this] { _definirStatus(QString()); });
    // textChanged also fires for setText and clear, so every change of a field, typed or not,
    // compares the form with the last tested values again.
    for (QLineEdit* c : {campoServidor, campoPorta, campoUsuario, campoSenha, campoChave, campoSenhaDaChave})
        connect(c, &QLineEdit::textChanged, this, [this] { _atualizar(); });
    connect(_semChave, &QToolButton::clicked, this, [this] {
        campoChave->clear();
        _atualizar();
    });
    connect(botaoEscolherChave, &QPushButton::clicked, this, [this] {
        // _conta() comes first because a changed account can already have wiped the form by the
        // time it answers false; there is nothing left to do but leave.
        if (!_conta() || !seletorDeArquivo) return;
        const QString escolhido = seletorDeArquivo(this).trimmed();
        if (escolhido.isEmpty()) return;
        campoChave->setText(escolhido);
        // setText gave no textEdited, and the key field is not among those that clear the status,
        // so the old message is removed here.
        _definirStatus(QString());
    });
    connect(botaoCancelar, &QPushButton::clicked, this, [this] { Q_EMIT respondeu(false); });
    connect(botaoConectar, &QPushButton::clicked, this, [this] { _conectar(); });
    // Nothing awaits the coroutine here, so it can outlast the form; _testar guards itself against
    // that with a QPointer.
    connect(botaoTestar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_testar(), u"[terminal_view] teste: "_s); });
    connect(botaoDoSsh, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_escolherDoSsh(), u"[terminal_view] ~/.ssh: "_s); });
    _definirStatus(QString());
    _atualizar();
    // Focus waits for the next turn of the event loop, since the form is not on screen while its
    // constructor runs. With the field as context, the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, campoServidor, [c = QPointer<QLineEdit>(campoServidor)] {
        if (c) c->setFocus();
    });
}

// Identifies the exact values a test ran with. The texts are not trimmed, so even an added space
// makes an earlier test stale. The result holds both passwords in clear text and must not be
// logged or shown.
QString FormularioSsh::assinatura() const {
    // The null character keeps neighbouring values apart: without a separator, server "ab" with
    // user "c" would equal server "a" with user "bc".
    return QStringList{campoServidor->text(), campoUsuario->text(), campoPorta->text(),
                       campoChave->text(),    campoSenha->text(),   campoSenhaDaChave->text()}
        .join(QChar(0));
}

// Reads the fields as they are now, trimmed. A port that is not a number becomes 22, so "" gives
// 22 and " 2222 " gives 2222; no range is checked here. _conectar and _testar run
// conferirFormulario on the fields before going on.
Servidor FormularioSsh::montar() const {
    Servidor s;
    s.host = campoServidor->text().trimmed();
    bool numero = false;
    const int porta = campoPorta->text().trimmed().toInt(&numero);
    s.porta = numero ? porta : 22;
    s.usuario = campoUsuario->text().trimmed();
    s.chave = campoChave->text().trimmed();
    // The alias is kept only while the fields still point at the server it belongs to, with the
    // prefilled one tried before the one picked from ~/.ssh. Say the pick was alias "prod", host
    // "db", port 22 and no user: typing user "ana" keeps "prod", while changing the port to 2222
    // leaves the alias unset.
    if (mesmoDestino()) {
        s.apelido = _opcoes.pre->apelido.trimmed();
    } else if (_escolhaDoSsh && s.host.compare(_escolhaDoSsh->hostName.trimmed(), Qt::CaseInsensitive) == 0 &&
               (_escolhaDoSsh->usuario.trimmed().isEmpty() ||
                s.usuario == _escolhaDoSsh->usuario.trimmed()) &&
               s.porta == _escolhaDoSsh->porta) {
        // A config block without a User leaves the user to the person: typing it keeps the
        // server the one picked.
        s.apelido = _escolhaDoSsh->alias.trimmed();
    }
    return s;
}

// Whether the fields still name the prefilled server; it decides both the alias and the use of the
// saved password. The host ignores case, the user does not, and the key plays no part. The port
// must be a number: an empty one does not match, even though montar() would read it as 22.
bool FormularioSsh::mesmoDestino() const {
    if (!_opcoes.pre) return false;
    bool numero = false;
    const int porta = campoPorta->text().trimmed().toInt(&numero);
    return campoServidor->text().trimmed().compare(_opcoes.pre->host, Qt::CaseInsensitive) == 0 &&
           campoUsuario->text().trimmed() == _opcoes.pre->usuario.trimmed() && numero && porta == _opcoes.pre->porta;
}

// A typed password wins. The saved one is used only for the destination it was saved for, so
// editing the host, port or user never sends it to another server. Neither is trimmed, as spaces
// may belong to a password.
std::optional<QString> FormularioSsh::senhaEscolhida() const {
    if (!campoSenha->text().isEmpty()) return campoSenha->text();
    if (mesmoDestino() && _senhaSalva && !_senhaSalva->isEmpty()) return _senhaSalva;
    return std::nullopt;
}

// An empty field means no passphrase at all, not an empty passphrase.
std::optional<QString> FormularioSsh::senhaDaChave() const {
    const QString t = campoSenhaDaChave->text();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Called when the account changes with the form open: it drops the saved password, the ~/.ssh pick
// and the typed values, so a later montar() or senhaEscolhida() finds none of them. Disabling the
// form stops further input until the panel is gone.
void FormularioSsh::morrer() {
    _senhaSalva.reset();
    _escolhaDoSsh.reset();
    for (QLineEdit* c : {campoServidor, campoPorta, campoUsuario, campoSenha, campoChave, campoSenhaDaChave})
        c->clear();
    setEnabled(false);
}

// Remembers the pick so that montar() can give its alias back, then overwrites server, user, port
// and key. The two password fields stay as typed. A pick with no identity file empties the key
// field, so the key of an earlier pick does not linger.
void FormularioSsh::preencher(const HostSsh& escolha) {
    _escolhaDoSsh = escolha;
    campoServidor->setText(escolha.hostName);
    campoUsuario->setText(escolha.usuario);
    campoPorta->setText(QString::number(escolha.porta));
    campoChave->setText(escolha.arquivoDeIdentidade.value_or(QString()));
    _definirStatus(QString());
}

// Derives what is visible and enabled from the fields, _testando and _assinaturaTestada. It
// changes no field, so it is fine to call from textChanged without looping.
void FormularioSsh::_atualizar() {
    const bool comChave = !campoChave->text().isEmpty();
    _linhaDaChave->setVisible(comChave);
    _semChave->setVisible(comChave);
    botaoTestar->setEnabled(!_testando);
    _girador->setVisible(_testando);
    // An empty optional equals no string, so before a passed test this is false whenever a test is
    // required. After a test with port 22, typing 2222 disables "Conectar" and going back to 22
    // enables it again without a new test.
    const bool testado = !_opcoes.exigirTeste || _assinaturaTestada == assinatura();
    botaoConectar->setEnabled(!_testando && testado);
}

// A leading check mark is what marks a text as success; anything else is shown as an error, and an
// empty text hides the box. "✓ Pronto" shows "Pronto" in the success colour, while _status keeps
// the full text.
void FormularioSsh::_definirStatus(const QString& texto) {
    _status = texto;
    const bool certo = texto.startsWith(u"✓"_s);
    // The box's own check mark says it: the text does not say it twice.
    _caixaDoStatus->definir(certo ? u"verificado"_s : u"erro"_s, certo ? texto.mid(1).trimmed() : texto,
                            certo ? QColor(tema::fixas::encontrado) : tema::atual().cores().erro);
    _caixaDoStatus->setVisible(!texto.isEmpty());
}

// Only answers; it opens no connection. conectarSsh closes the panel on respondeu(true) and reads
// the form afterwards, so the fields must stay intact here.
void FormularioSsh::_conectar() {
    if (!_conta()) return;
    const std::optional<QString> problema =
        terminal::conferirFormulario(campoServidor->text(), campoPorta->text(), campoUsuario->text());
    if (problema) {
        _definirStatus(idioma::t(*problema));
        return;
    }
    Q_EMIT respondeu(true);
}

// Tries the connection with the current values and shows the outcome. It runs detached, so the
// form may be destroyed during the wait: `self` has to be checked before any member is touched
// after it.
QCoro::Task<> FormularioSsh::_testar() {
    QPointer<FormularioSsh> self(this);
    if (!_conta()) co_return;
    const std::optional<QString> problema =
        terminal::conferirFormulario(campoServidor->text(), campoPorta->text(), campoUsuario->text());
    if (problema) {
        _definirStatus(idioma::t(*problema));
        co_return;
    }
    // Set before _atualizar, which then disables "Testar" and "Conectar", so a second test cannot
    // be started from the button while this one runs.
    _testando = true;
    _definirStatus(QString());
    _atualizar();
    // Taken before the wait because the fields stay editable meanwhile. If one is changed, the
    // result counts for the old values and "Conectar" stays disabled where a test is required.
    const QString assinaturaDoTeste = assinatura();
    // This text stands when the time limit passes or something throws; only an answer from the
    // test replaces it.
    std::optional<QString> resultado = idioma::t(u"Não foi possível conectar. Revise a configuração."_s);
    try {
        // Named before they are awaited (see core/base/gcc12.h).
        QCoro::Task<std::optional<QString>> teste =
            terminal::testarConexao(_terminais.anfitriao(), montar(), senhaEscolhida(), senhaDaChave());
        QCoro::Task<std::optional<std::optional<QString>>> comLimite =
            espera_com_prazo::comPrazo(std::move(teste), 25'000);
        // Two layers: the outer one is empty when no answer came within the limit, the inner one
        // is empty when the connection worked and otherwise holds the problem. Merging them would
        // make a timeout look like a success.
        const std::optional<std::optional<QString>> r = co_await std::move(comLimite);
        if (r) resultado = *r;
    } catch (...) {
    }
    // A result after the form closed or the account changed is dropped.
    if (!self || !self->isVisible() || !self->_conta()) co_return;
    _testando = false;
    // A failed test also discards an earlier pass, so the old signature cannot enable "Conectar"
    // any more.
    _assinaturaTestada = resultado ? std::nullopt : std::optional<QString>(assinaturaDoTeste);
    _definirStatus(resultado ? idioma::t(*resultado) : u"✓ "_s + idioma::t(u"Conexão certa. Pode conectar."_s));
    _atualizar();
}

// Opens the ~/.ssh picker over the form. Without a pick, or when the form has closed or the
// account changed meanwhile, the fields stay untouched.
QCoro::Task<> FormularioSsh::_escolherDoSsh() {
    QPointer<FormularioSsh> self(this);
    if (!_conta()) co_return;
    QCoro::Task<std::optional<HostSsh>> escolha = escolherDoSsh(this);
    const std::optional<HostSsh> h = co_await std::move(escolha);
    if (!self || !self->isVisible() || !self->_conta() || !h) co_return;
    preencher(*h);
}

// ---- The picker of ~/.ssh

namespace {

// A clickable card for one server of the config. It is a button with a layout inside, so the whole
// area takes the click; the button is also the context of the connection, which ends with it.
QWidget* cartaoDoHost(const HostSsh& h, std::function<void()> escolher) {
    const tema::Cores& c = tema::atual().cores();
    auto* cartao = new QPushButton;
    cartao->setObjectName(u"host"_s);
    cartao->setFlat(true);
    cartao->setCursor(Qt::PointingHandCursor);
    cartao->setAccessibleName(h.alias);
    cartao->setStyleSheet(u"QPushButton#host { text-align: left; border: 1px solid %1; border-radius: 12px; "
                          u"padding: 0; background: transparent; } QPushButton#host:hover { background: %2; }"_s.arg(
                              tema::css(c.cartaoBorda), tema::css(c.hover)));
    auto* linha = new QHBoxLayout(cartao);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(componentes::iconeFixo(u"computador"_s, c.naSuperficieVariante, 20));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* nome = componentes::textoSimples(h.alias, tema::Papel::corpo, c.naSuperficie, true);
    nome->setObjectName(u"alias"_s);
    // The visible alias is cut to 300 pixels so that a long one cannot stretch the card; the
    // accessible name keeps it whole.
    nome->setText(nome->fontMetrics().elidedText(h.alias, Qt::ElideRight, 300));
    textos->addWidget(nome);
    // The default port is left out: user "ana", host "db" and port 2222 read "ana@db:2222", while
    // port 22 with no user reads just "db".
    QString onde = h.usuario.isEmpty() ? h.hostName : h.usuario + u'@' + h.hostName;
    if (h.porta != 22) onde += u':' + QString::number(h.porta);
    auto* endereco = componentes::textoSimples(onde, tema::Papel::legenda, c.naSuperficieVariante);
    endereco->setObjectName(u"endereco"_s);
    textos->addWidget(endereco);
    linha->addLayout(textos, 1);
    // The seal says only whether the config names an identity file; nothing here looks for that
    // file or for a saved password.
    const bool comChave = h.arquivoDeIdentidade.has_value();
    SeloLumora::Dados selo;
    selo.rotulo = comChave ? idioma::t(u"chave"_s) : idioma::t(u"senha"_s);
    selo.cor = comChave ? c.primaria : c.naSuperficieVariante;
    selo.icone = comChave ? u"chave"_s : u"cadeado"_s;
    linha->addWidget(new SeloLumora(selo));
    // A button does not take its height from the layout inside it.
    cartao->setMinimumHeight(linha->sizeHint().height());
    QObject::connect(cartao, &QPushButton::clicked, cartao, std::move(escolher));
    return cartao;
}

// A row for a key file on its own: the file name above, the full path below, since keys in
// different folders may share a name.
QWidget* linhaDaChave(const QString& caminho, std::function<void()> escolher) {
    const tema::Cores& c = tema::atual().cores();
    auto* botao = new QPushButton;
    botao->setObjectName(u"chave-solta"_s);
    botao->setFlat(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setAccessibleName(caminho);
    botao->setStyleSheet(u"QPushButton#chave-solta { text-align: left; border: none; padding: 0; } "
                         u"QPushButton#chave-solta:hover { background: %1; }"_s.arg(tema::css(c.hover)));
    auto* linha = new QHBoxLayout(botao);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(componentes::iconeFixo(u"chave"_s, c.primaria, 18));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    // Splits on both slashes so Windows paths work too: "/home/ana/.ssh/id_rsa" shows "id_rsa". A
    // path with no parts, such as "/", is shown whole. Being static, the expression is built once.
    static const QRegularExpression separador(u"[/\\\\]"_s);
    const QStringList partes = caminho.split(separador, Qt::SkipEmptyParts);
    auto* nome = componentes::textoSimples(partes.isEmpty() ? caminho : partes.last(), tema::Papel::corpo,
                                           c.naSuperficie);
    nome->setObjectName(u"nome-da-chave"_s);
    textos->addWidget(nome);
    textos->addWidget(componentes::textoSimples(caminho, tema::Papel::legenda, c.naSuperficieVariante));
    linha->addLayout(textos, 1);
    botao->setMinimumHeight(linha->sizeHint().height());
    QObject::connect(botao, &QPushButton::clicked, botao, std::move(escolher));
    return botao;
}

} // namespace

// Reads servers and keys first and opens the panel only if there is something to list. The answer
// is none when nothing was found, the panel was dismissed, or `contexto` was closed or destroyed
// during the reads.
QCoro::Task<std::optional<HostSsh>> escolherDoSsh(QWidget* contexto) {
    QPointer<QWidget> ctx(contexto);
    QCoro::Task<QList<HostSsh>> lendoHosts = ssh_config::hostsDoSsh();
    const QList<HostSsh> hosts = co_await std::move(lendoHosts);
    QCoro::Task<QStringList> lendoChaves = ssh_config::chavesDoSsh();
    const QStringList chaves = co_await std::move(lendoChaves);
    if (!ctx || !ctx->isVisible()) co_return std::nullopt;
    if (hosts.isEmpty() && chaves.isEmpty()) {
        AvisoNoTopo::avisarNoTopo(ctx, idioma::t(u"Não achei nada em ~/.ssh nesta máquina."_s));
        co_return std::nullopt;
    }
    // Shared because the builder fills it while the panel is made and the coroutine reads it after
    // the panel has closed. The panel carries back just an index into it. Servers come first, then
    // keys: with 3 servers and 2 keys, indexes 0 to 2 are servers and 3 to 4 are keys.
    auto escolhas = std::make_shared<QList<HostSsh>>();
    std::function<QWidget*(largura::Painel&)> construir = [hosts, chaves, escolhas](largura::Painel& painel) {
        QPointer<largura::Painel> p(&painel);
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"escolher-do-ssh"_s);
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        auto* corpo = new QWidget;
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::p);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Escolha o servidor"_s), "tituloDeDialogo"));
        auto* sub = componentes::rotulo(idioma::t(u"Lidos do ~/.ssh/config deste computador. Nada conecta sozinho."_s),
                                        "legenda");
        sub->setWordWrap(true);
        coluna->addWidget(sub);
        if (hosts.isEmpty())
            coluna->addWidget(componentes::rotulo(
                idioma::t(u"Nenhum servidor no config. Dá para escolher só a chave abaixo."_s), "secundario"));
        for (const HostSsh& h : hosts) {
            // Taken before the append, so it is the position the new entry will have.
            const qsizetype i = escolhas->size();
            escolhas->append(h);
            coluna->addWidget(cartaoDoHost(h, [p, i] {
                if (p) p->fechar(QVariant(int(i)));
            }));
        }
        if (!chaves.isEmpty()) {
            coluna->addWidget(componentes::divisor());
            coluna->addWidget(componentes::rotulo(idioma::t(u"Só a chave"_s), "secundario"));
            for (const QString& caminho : chaves) {
                const qsizetype i = escolhas->size();
                // A key alone travels as a HostSsh with only its identity file set, so both kinds
                // of pick share one list and one answer type.
                HostSsh soChave;
                soChave.arquivoDeIdentidade = caminho;
                escolhas->append(soChave);
                coluna->addWidget(linhaDaChave(caminho, [p, i] {
                    if (p) p->fechar(QVariant(int(i)));
                }));
            }
        }
        coluna->addStretch();
        rolagem->setWidget(corpo);
        return rolagem;
    };
    largura::OpcoesDoPainel opcoes;
    // At most 520 each way, leaving 32 pixels of the window free: a window 400 wide gives 368, one
    // 1000 wide gives 520.
    opcoes.largura = std::min(520, ctx->window()->width() - 32);
    opcoes.altura = std::min(520, ctx->window()->height() - 32);
    const std::optional<QVariant> r = co_await largura::abrirPainel(ctx, std::move(construir), std::move(opcoes));
    if (!r) co_return std::nullopt;
    const int i = r->toInt();
    // QList::at needs a valid index, so anything outside the list is answered as no pick.
    if (i < 0 || i >= escolhas->size()) co_return std::nullopt;
    co_return escolhas->at(i);
}

// ---- Opening the form and connecting

QCoro::Task<bool> conectarSsh(QWidget* contexto, std::shared_ptr<Terminal> terminal, OpcoesDoFormularioSsh opcoes,
                              SessaoDaConta& sessao, std::function<Store&()> loja) {
    // Answers true only when conectar finished without throwing and the account is still the one
    // it started with. `sessao` is kept as a plain pointer and `loja` is called again after waits,
    // so the session and the store must live until the coroutine ends.
    QPointer<QWidget> ctx(contexto);
    // The pair (signed-in account, local account) as one text.
    SessaoDaConta* const daSessao = &sessao;
    // The null character keeps the two ids from running together. The local half stays empty until
    // the store has loaded its preferences.
    const std::function<QString()> contaAgora = [daSessao, loja]() -> QString {
        const Store& s = loja();
        return daSessao->idDaConta() + QChar(0) + (s.preferenciasCarregadas() ? s.contaLocal() : QString());
    };
    // Shared by the closures and this coroutine. The two pointers are null until the panel is
    // built, which conferir allows for, and go back to null by themselves when their widgets are
    // destroyed.
    struct Estado {
        QString conta;
        bool tropecou = false;
        QPointer<FormularioSsh> formulario;
        QPointer<largura::Painel> painel;
    };
    auto estado = std::make_shared<Estado>();
    estado->conta = contaAgora();
    // True while the account is the one seen at the start. The first mismatch is final: going from
    // account A to B and back to A still answers false, because the form was already wiped.
    std::function<bool()> conferir = [estado, contaAgora] {
        if (estado->tropecou) return false;
        if (contaAgora() == estado->conta) return true;
        // Set before wiping and closing, so a call to conferir that comes out of either one
        // returns at once instead of repeating them.
        estado->tropecou = true;
        if (estado->formulario) estado->formulario->morrer();
        if (estado->painel) estado->painel->fechar(QVariant(false));
        return false;
    };
    // Lives in the coroutine's frame: when the coroutine ends, its destruction disconnects both
    // signals, and conferir is no longer called for this form.
    QObject ouvinte;
    QObject::connect(daSessao, &SessaoDaConta::mudou, &ouvinte, [conferir] { conferir(); });
    QObject::connect(daSessao, &SessaoDaConta::donoMudou, &ouvinte, [conferir] { conferir(); });

    std::optional<QString> senhaSalva;
    if (opcoes.pre) {
        // A saved password that cannot be read counts as none saved: the form still opens and the
        // person can type one.
        try {
            QCoro::Task<std::optional<QString>> lendo =
                loja().readSshPassword(opcoes.pre->host, opcoes.pre->porta, opcoes.pre->usuario);
            senhaSalva = co_await std::move(lendo);
        } catch (...) {
        }
    }
    // The read above may have taken a while, so the window, the terminal and the account are
    // checked before any of them is used.
    if (!ctx || !terminal || !conferir()) co_return false;

    Terminais* registro = &terminal->registro();
    // Runs when the panel is built. It records the form and the panel in `estado`, and from then
    // on an account change can wipe the one and close the other.
    std::function<QWidget*(largura::Painel&)> construir = [opcoes, senhaSalva, conferir, estado,
                                                           registro](largura::Painel& painel) {
        auto* f = new FormularioSsh(opcoes, senhaSalva, conferir, nullptr, *registro);
        estado->formulario = f;
        estado->painel = &painel;
        QPointer<largura::Painel> p(&painel);
        QObject::connect(f, &FormularioSsh::respondeu, f, [p](bool sim) {
            if (p) p->fechar(QVariant(sim));
        });
        // The content scrolls when the window is lower than the form.
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"rolagem-do-formulario"_s);
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the form, which is why the form was created without a
        // parent.
        rolagem->setWidget(f);
        return static_cast<QWidget*>(rolagem);
    };
    const QSize janela = ctx->window()->size();
    largura::OpcoesDoPainel o;
    if (opcoes.lateral) {
        // From the right, as high as the window, over a barrier that dismisses it.
        o.lateral = true;
        o.largura = 480;
        o.altura = janela.height();
    } else if (janela.width() >= 900) {
        // Wide window: 480 wide and up to 560 high with 32 pixels left free, so a window of 1000
        // by 500 gives 480 by 468.
        o.largura = 480;
        o.altura = std::min(560, janela.height() - 32);
    } else {
        // Below 900 the panel takes the full width and leaves no margin in height either: a window
        // of 600 by 500 gives 600 by 500.
        o.largura = janela.width();
        o.altura = std::min(560, janela.height());
        o.aoFundo = true;
    }
    QCoro::Task<std::optional<QVariant>> abrindo = largura::abrirPainel(ctx, std::move(construir), std::move(o));
    const std::optional<QVariant> r = co_await std::move(abrindo);
    // A dismissed panel brings no value, which counts the same as "Cancelar".
    const bool sim = r && r->toBool();
    if (!conferir() || !sim || !estado->formulario) co_return false;
    // Everything needed is copied out of the form before the next wait, since the form may be
    // destroyed while connecting.
    const Servidor servidor = estado->formulario->montar();
    OpcoesDeConexao conexao;
    conexao.senha = estado->formulario->senhaEscolhida();
    conexao.senhaDaChave = estado->formulario->senhaDaChave();
    // Holds the exception beyond the catch block, because motivoDaFalha needs it after the account
    // has been checked.
    std::exception_ptr falhou;
    try {
        QCoro::Task<> conectando = terminal->conectar(servidor, conexao);
        co_await std::move(conectando);
    } catch (...) {
        falhou = std::current_exception();
    }
    // If the account changed while connecting, the answer is false even though the connection
    // succeeded.
    if (!falhou) co_return conferir();
    // No notice is shown once the account has changed or the window is gone. The terminal's own
    // failure text comes first, and the reason is worked out from the exception only when that
    // text is blank.
    if (conferir() && ctx) {
        const QString falha = terminal->falha.trimmed();
        AvisoNoTopo::avisarNoTopo(ctx, falha.isEmpty() ? terminal::motivoDaFalha(falhou) : idioma::t(falha));
    }
    co_return false;
}

} // namespace terminal_view
