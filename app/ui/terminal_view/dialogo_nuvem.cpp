#include "ui/terminal_view/dialogo_nuvem.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

// A rounded box in the surface's variant fill.
QWidget* caixa(const QString& nome) {
    auto* w = new QWidget;
    w->setObjectName(nome);
    w->setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    w->setStyleSheet(u"#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
        nome, tema::css(componentes::comAlfa(c.superficieVariante, 0.55)), tema::css(c.contornoVariante)));
    return w;
}

// An icon, then a title over an explanation.
QHBoxLayout* cabecaDaCaixa(const QString& icone, const QColor& cor, const QString& titulo, const QString& texto,
                           QLabel** rotuloDoTexto = nullptr) {
    const tema::Cores& c = tema::atual().cores();
    auto* h = new QHBoxLayout;
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(icone, cor, 20), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(tema::espaco::xxs);
    v->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true));
    auto* t = componentes::textoSimples(texto, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    t->setWordWrap(true);
    v->addWidget(t);
    if (rotuloDoTexto) *rotuloDoTexto = t;
    h->addLayout(v, 1);
    return h;
}

QLineEdit* campoDeSenha() {
    auto* e = new QLineEdit;
    e->setEchoMode(QLineEdit::Password);
    e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return e;
}

} // namespace

DialogoHostNaNuvem::DialogoHostNaNuvem(QString conexao, CredencialSshNuvem credencial, QWidget* pai)
    : QWidget(pai), _conexao(std::move(conexao)), _credencial(std::move(credencial)) {
    setObjectName(u"dialogo-host-nuvem"_s);
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(640);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"#dialogo-host-nuvem { background: %1; }"_s.arg(tema::css(c.superficie)));
    _selecionandoOutra = !credencial_ssh_nuvem::abrePem(_credencial.chave);
    seletorDeArquivo = [](QWidget* pai) {
        return QFileDialog::getOpenFileName(pai, idioma::t(u"Chave SSH"_s), QString(),
                                            idioma::t(u"Chave SSH"_s) + u" (*)"_s);
    };

    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    _coluna->setSpacing(tema::espaco::m);

    // Header
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    cabeca->addWidget(componentes::iconeFixo(u"nuvem"_s, c.primaria, 26), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xs);
    _titulo = componentes::textoSimples(idioma::t(u"Manter esta conexão ativa na nuvem"_s),
                                        tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    _titulo->setObjectName(u"titulo"_s);
    _titulo->setWordWrap(true);
    textos->addWidget(_titulo);
    auto* explicacao = componentes::textoSimples(
        idioma::t(u"O Lumora mantém a sessão conectada mesmo com este aparelho desligado. Você pode retomá-la de "
                  u"qualquer dispositivo."_s),
        tema::Papel::corpo, c.naSuperficieVariante);
    explicacao->setWordWrap(true);
    textos->addWidget(explicacao);
    cabeca->addLayout(textos, 1);
    botaoFechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    botaoFechar->setObjectName(u"fechar"_s);
    connect(botaoFechar, &QToolButton::clicked, this, [this] { Q_EMIT respondeu(false); });
    cabeca->addWidget(botaoFechar, 0, Qt::AlignTop);
    _coluna->addLayout(cabeca);

    // The connection
    auto* conexaoCaixa = caixa(u"caixa-conexao"_s);
    auto* ch = new QHBoxLayout(conexaoCaixa);
    ch->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    ch->setSpacing(tema::espaco::p);
    ch->addWidget(componentes::iconeFixo(u"servidor"_s, c.naSuperficieVariante, 18));
    ch->addWidget(componentes::textoSimples(idioma::t(u"Conexão"_s), tema::Papel::legenda, c.naSuperficieVariante));
    auto* nome = componentes::textoSimples(_conexao, tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"conexao"_s);
    nome->setToolTip(componentes::dicaLiteral(_conexao));
    nome->setMinimumWidth(40);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ch->addWidget(nome, 1);
    _coluna->addWidget(conexaoCaixa);
    _rotuloDaConexao = nome;
    _cortarConexao();

    // The key ready
    _caixaPronta = caixa(u"caixa-chave-pronta"_s);
    auto* pv = new QVBoxLayout(_caixaPronta);
    pv->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    pv->setSpacing(tema::espaco::p);
    pv->addLayout(cabecaDaCaixa(
        u"verificado"_s, QColor(tema::fixas::encontrado), idioma::t(u"Chave pronta"_s),
        _credencial.origem == OrigemCredencialSsh::cofreDaConta
            ? idioma::t(u"Protegida no cofre da sua conta. Não é preciso selecionar o arquivo novamente."_s)
            : idioma::t(u"Encontrada neste aparelho e usada somente para ativar esta conexão."_s)));
    botaoOutraChave = componentes::botao(idioma::t(u"Escolher outra chave"_s), "contorno");
    botaoOutraChave->setObjectName(u"outra-chave"_s);
    connect(botaoOutraChave, &QPushButton::clicked, this, &DialogoHostNaNuvem::usarOutraChave);
    pv->addWidget(botaoOutraChave, 0, Qt::AlignLeft);
    _coluna->addWidget(_caixaPronta);

    // The key needed
    _caixaNecessaria = caixa(u"caixa-chave-necessaria"_s);
    auto* nv = new QVBoxLayout(_caixaNecessaria);
    nv->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    nv->setSpacing(tema::espaco::p);
    nv->addLayout(cabecaDaCaixa(u"chave"_s, c.terciaria, idioma::t(u"Chave necessária"_s),
                                idioma::t(u"O Lumora não conseguiu reutilizar a chave automaticamente. Cole uma "
                                          u"chave PEM ou escolha o arquivo usado nesta conexão."_s)));
    nv->addWidget(componentes::textoSimples(idioma::t(u"Chave privada (PEM)"_s), tema::Papel::legenda,
                                            c.naSuperficieVariante));
    campoChave = new QPlainTextEdit;
    campoChave->setObjectName(u"campo-chave"_s);
    campoChave->setPlaceholderText(u"-----BEGIN OPENSSH PRIVATE KEY-----"_s);
    campoChave->setTabChangesFocus(true);
    campoChave->setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        QFont f(tema::familiaMonoespacada());
        f.setPixelSize(12);
        f.setStyleHint(QFont::Monospace);
        campoChave->setFont(f);
        const int linha = QFontMetrics(f).lineSpacing();
        const int borda = 2 * (static_cast<int>(campoChave->document()->documentMargin()) + campoChave->frameWidth());
        campoChave->setMinimumHeight(3 * linha + borda + 4);
        campoChave->setMaximumHeight(5 * linha + borda + 4);
    }
    campoChave->setPlainText(_credencial.chave);
    nv->addWidget(campoChave);
    _rotuloDoErro = componentes::textoSimples(QString(), 12, c.erro);
    _rotuloDoErro->setObjectName(u"erro"_s);
    _rotuloDoErro->setWordWrap(true);
    nv->addWidget(_rotuloDoErro);
    _linhaDoArquivo = new QBoxLayout(QBoxLayout::LeftToRight);
    _linhaDoArquivo->setSpacing(tema::espaco::p);
    _rotuloDoArquivo = componentes::textoSimples(QString(), tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    _rotuloDoArquivo->setObjectName(u"arquivo"_s);
    _rotuloDoArquivo->setWordWrap(true);
    _linhaDoArquivo->addWidget(_rotuloDoArquivo, 1);
    botaoArquivo = componentes::botao(idioma::t(u"Escolher arquivo"_s), "contorno");
    botaoArquivo->setObjectName(u"escolher-arquivo"_s);
    connect(botaoArquivo, &QPushButton::clicked, this, &DialogoHostNaNuvem::escolherArquivo);
    _linhaDoArquivo->addWidget(botaoArquivo, 0, Qt::AlignRight);
    nv->addLayout(_linhaDoArquivo);
    _coluna->addWidget(_caixaNecessaria);

    // The passphrase: in the key-needed state, and for a key file of this computer.
    _linhaDaSenha = new QWidget;
    _linhaDaSenha->setObjectName(u"linha-da-senha"_s);
    auto* sv = new QVBoxLayout(_linhaDaSenha);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(tema::espaco::xs);
    sv->addWidget(componentes::textoSimples(idioma::t(u"Senha da chave (se tiver)"_s), tema::Papel::legenda,
                                            c.naSuperficieVariante));
    campoSenha = campoDeSenha();
    campoSenha->setObjectName(u"campo-senha"_s);
    campoSenha->clear();
    sv->addWidget(campoSenha);
    _ajudaDaSenha = componentes::textoSimples(idioma::t(u"Necessária somente se o arquivo tiver senha."_s),
                                              tema::Papel::legenda, c.naSuperficieVariante);
    sv->addWidget(_ajudaDaSenha);
    _coluna->addWidget(_linhaDaSenha);

    // Privacy
    auto* privacidade = new QHBoxLayout;
    privacidade->setSpacing(tema::espaco::p);
    privacidade->addWidget(componentes::iconeFixo(u"cadeado"_s, c.naSuperficieVariante, 16), 0, Qt::AlignTop);
    auto* textoPrivado = componentes::textoSimples(
        idioma::t(u"A chave privada será cifrada no cofre da sua conta. Ao retirar o host da nuvem, ela será "
                  u"apagada."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    textoPrivado->setWordWrap(true);
    privacidade->addWidget(textoPrivado, 1);
    _coluna->addLayout(privacidade);
    // The key leaves this device and the server can hand it back: said before anything is sent. Its
    // passphrase is never asked for here, so it never travels with the key.
    auto* aviso = componentes::textoSimples(
        idioma::t(u"Atenção: a chave privada desta conexão será enviada ao servidor da sua conta, que a guarda e pode "
                  u"devolvê-la aos seus aparelhos. A senha da chave nunca é enviada. Só continue se confiar no servidor da "
                  u"sua conta."_s),
        tema::Papel::legenda, c.erro);
    aviso->setObjectName(u"aviso-da-chave"_s);
    aviso->setWordWrap(true);
    _coluna->addWidget(aviso);

    // Extra height goes under the content, not between its lines.
    _coluna->addStretch(1);

    // Buttons
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch(1);
    botaoCancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    botaoCancelar->setObjectName(u"cancelar"_s);
    connect(botaoCancelar, &QPushButton::clicked, this, [this] { Q_EMIT respondeu(false); });
    botoes->addWidget(botaoCancelar);
    botaoAtivar = componentes::botao(idioma::t(u"Ativar na nuvem"_s), "preenchido");
    botaoAtivar->setObjectName(u"ativar"_s);
    connect(botaoAtivar, &QPushButton::clicked, this, [this] {
        if (chaveValida()) Q_EMIT respondeu(true);
    });
    botoes->addWidget(botaoAtivar);
    _coluna->addLayout(botoes);

    connect(campoChave, &QPlainTextEdit::textChanged, this, [this] {
        _definirErro(QString());
        _atualizar();
    });
    _atualizar();
}

bool DialogoHostNaNuvem::chaveValida() const {
    return credencial_ssh_nuvem::abrePem(campoChave->toPlainText());
}

DadosHostNaNuvem DialogoHostNaNuvem::dados() const {
    return {campoChave->toPlainText().trimmed(), QString()};
}

bool DialogoHostNaNuvem::pedeSenha() const {
    return !_linhaDaSenha->isHidden();
}

void DialogoHostNaNuvem::_definirErro(const QString& texto) {
    _erro = texto;
    _rotuloDoErro->setText(texto);
    _rotuloDoErro->setVisible(!texto.isEmpty());
}

void DialogoHostNaNuvem::_atualizar() {
    const bool necessaria = _selecionandoOutra || !credencial_ssh_nuvem::abrePem(_credencial.chave);
    _caixaPronta->setVisible(!necessaria);
    _caixaNecessaria->setVisible(necessaria);
    // The passphrase stays on this device: the row is never shown and its text never answered.
    _linhaDaSenha->setVisible(false);
    _ajudaDaSenha->setVisible(false);
    _rotuloDoErro->setVisible(!_erro.isEmpty());
    _rotuloDoArquivo->setText(_arquivoEscolhido.isEmpty()
                                  ? idioma::t(u"Nenhum arquivo selecionado"_s)
                                  : idioma::t(u"Arquivo selecionado"_s) + u": "_s + _arquivoEscolhido);
    botaoAtivar->setEnabled(chaveValida());
}

void DialogoHostNaNuvem::usarOutraChave() {
    _selecionandoOutra = true;
    campoChave->clear();
    campoSenha->clear();
    _arquivoEscolhido.clear();
    _definirErro(QString());
    _atualizar();
    campoChave->setFocus();
}

void DialogoHostNaNuvem::escolherArquivo() {
    QPointer<DialogoHostNaNuvem> eu(this);
    const QString caminho = seletorDeArquivo ? seletorDeArquivo(this) : QString();
    if (!eu || caminho.isEmpty()) return;
    carregarArquivo(caminho);
}

bool DialogoHostNaNuvem::carregarArquivo(const QString& caminho) {
    QFile f(caminho);
    QString texto;
    bool ok = false;
    if (f.open(QIODevice::ReadOnly)) {
        // One byte past the limit tells a file that is too long without reading all of it.
        const QByteArray bytes = f.read(tetoDoArquivo + 1);
        if (bytes.size() <= tetoDoArquivo && f.error() == QFileDevice::NoError) {
            texto = QString::fromUtf8(bytes).trimmed();
            ok = credencial_ssh_nuvem::abrePem(texto);
        }
    }
    if (!ok) {
        _definirErro(idioma::t(u"Este arquivo não contém uma chave SSH válida."_s));
        _atualizar();
        return false;
    }
    campoChave->setPlainText(texto);
    _arquivoEscolhido = QFileInfo(caminho).fileName();
    _definirErro(QString());
    _atualizar();
    return true;
}

void DialogoHostNaNuvem::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    const bool estreito = width() < 600;
    const int lado = estreito ? tema::espaco::g : tema::espaco::gg;
    _coluna->setContentsMargins(lado, estreito ? tema::espaco::m : tema::espaco::g, lado,
                                estreito ? tema::espaco::m : tema::espaco::g);
    _titulo->setStyleSheet(componentes::estiloDeTextoSimples(estreito ? 17 : 20, tema::atual().cores().naSuperficie,
                                                             true));
    // The file line and its button side by side in a box at least 400 wide.
    const bool largo = _caixaNecessaria->width() >= 400 || (width() - 2 * lado) >= 400;
    _linhaDoArquivo->setDirection(largo ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _cortarConexao();
}

void DialogoHostNaNuvem::_cortarConexao() {
    // One line, cut with an ellipsis to the room there is.
    QLabel* nome = _rotuloDaConexao;
    nome->setText(QFontMetrics(nome->font()).elidedText(_conexao, Qt::ElideRight, std::max(20, nome->width())));
}

QCoro::Task<std::optional<DadosHostNaNuvem>> perguntarHostNaNuvem(QWidget* contexto, QString conexao,
                                                                  CredencialSshNuvem credencial) {
    QPointer<QWidget> ctx(contexto);
    if (!ctx) co_return std::nullopt;
    auto resposta = std::make_shared<std::optional<DadosHostNaNuvem>>();
    std::function<QWidget*(largura::Painel&)> construir = [conexao, credencial, resposta](largura::Painel& painel) {
        auto* d = new DialogoHostNaNuvem(conexao, credencial);
        QPointer<largura::Painel> p(&painel);
        QPointer<DialogoHostNaNuvem> eu(d);
        QObject::connect(d, &DialogoHostNaNuvem::respondeu, d, [p, eu, resposta](bool ativar) {
            if (ativar && eu) *resposta = eu->dados();
            if (p) p->fechar(QVariant(ativar));
        });
        return static_cast<QWidget*>(d);
    };
    const QSize janela = ctx->window()->size();
    largura::OpcoesDoPainel o;
    o.largura = std::min(640, janela.width());
    o.altura = std::min(640, janela.height() - 32);
    QCoro::Task<std::optional<QVariant>> abrindo = largura::abrirPainel(ctx, std::move(construir), std::move(o));
    const std::optional<QVariant> r = co_await std::move(abrindo);
    if (!r || !r->toBool()) co_return std::nullopt;
    co_return *resposta;
}

} // namespace terminal_view
