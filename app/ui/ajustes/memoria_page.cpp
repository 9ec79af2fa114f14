#include "ui/ajustes/memoria_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/esquecimento.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/sinal_de_fim.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/avatares.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace memoria_page {

Subtitulo subtitulo(const Memoria& m, bool comConta) {
    QStringList partes;
    if (!m.origem.isEmpty()) partes << idioma::t(m.origem);
    bool erro = false;
    if (m.syncState == u"synced") {
        partes << idioma::t(u"sincronizada na sua conta"_s);
    } else if (m.syncState == u"dirty" || m.syncState == u"local") {
        partes << (comConta ? idioma::t(u"aguardando sincronização"_s) : idioma::t(u"só neste aparelho"_s));
    } else if (m.syncState == u"error") {
        partes << idioma::t(u"não sincronizada"_s);
        erro = true;
    }
    return {partes.join(u" · "_s), erro};
}

QString textoDoCartao(bool comConta) {
    if (!comConta)
        return idioma::t(
            u"Enquanto vocês conversam, o app anota o que vale lembrar depois — seu jeito de trabalhar, "
            u"seus projetos, como você gosta das respostas. Sem uma conta conectada, fica somente neste "
            u"aparelho."_s);
    return idioma::t(
        u"Enquanto vocês conversam, o Lumora anota o que vale lembrar depois — seu jeito de trabalhar, "
        u"seus projetos e como você gosta das respostas. A memória é privada da sua conta e fica "
        u"sincronizada com ela."_s);
}

} // namespace memoria_page

namespace {

// Opens the dialog and waits for its answer; a dialog gone with its window answers no.
QCoro::Task<int> resposta(QDialog* dialogo) {
    QPointer<QDialog> d = dialogo;
    const auto fim = std::make_shared<SinalDeFim>();
    const auto r = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(dialogo, &QDialog::finished, fim.get(), [fim, r](int valor) {
        *r = valor;
        fim->completar();
    });
    QObject::connect(dialogo, &QObject::destroyed, fim.get(), [fim] { fim->completar(); });
    dialogo->open();
    co_await fim->aguardar();
    if (d) d->deleteLater();
    co_return *r;
}

// A question with "Cancelar" and "Esquecer"; the content is plain text.
QDialog* perguntaDeEsquecer(QWidget* pai, const QString& titulo, const QString& conteudo, int linhas) {
    auto* d = new QDialog(pai);
    d->setObjectName(u"memoria-pergunta"_s);
    d->setWindowTitle(titulo);
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    v->setSpacing(tema::espaco::m);
    QLabel* t = componentes::textoSimples(titulo, 18, tema::atual().cores().naSuperficie, true);
    v->addWidget(t);
    auto* corpo = new RotuloLimitado(conteudo, linhas, d);
    corpo->setObjectName(u"conteudo"_s);
    corpo->setMinimumWidth(340);
    v->addWidget(corpo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    cancelar->setDefault(true);
    QPushButton* esquecer = componentes::botao(idioma::t(u"Esquecer"_s), "perigo");
    esquecer->setObjectName(u"memoria:confirmar-apagar"_s);
    QObject::connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(esquecer, &QPushButton::clicked, d, &QDialog::accept);
    botoes->addWidget(cancelar);
    botoes->addWidget(esquecer);
    v->addLayout(botoes);
    return d;
}

QString assinaturaDe(const Memoria& m) {
    return QStringList{m.texto, m.origem, m.ativa ? u"1"_s : u"0"_s, m.automatica ? u"1"_s : u"0"_s,
                       m.syncState}
        .join(QChar(0x1f));
}

} // namespace

MemoriaPage::MemoriaPage(SessaoDaConta& sessao, SincroniaDaConta& sincronia, Provedores& provedores,
                         QWidget* pai, ServicosDosAjustes ajustes)
    : QWidget(pai), _sessao(sessao), _ajustes(ajustes), _sincronia(sincronia), _provedores(provedores) {
    setObjectName(u"memoria-page"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"memoria-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, [this] {
        if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
    });
    auto* avatar = new AvatarUsuario(24);
    avatar->setObjectName(u"memoria-avatar"_s);
    avatar->definir(QImage(), _sessao.conta() ? _sessao.conta()->name : QString());
    _sincronizarBotao = componentes::botaoDeIcone(u"nuvemSync"_s, idioma::t(u"Sincronizar com a conta"_s));
    _sincronizarBotao->setObjectName(u"memoria-sincronizar"_s);
    connect(_sincronizarBotao, &QToolButton::clicked, this,
            [this] { assincrono::soltar(sincronizar(), u"[memorias] sincronizar: "_s); });
    _apagarTudoBotao = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Apagar tudo"_s));
    _apagarTudoBotao->setObjectName(u"memoria-apagar-tudo"_s);
    connect(_apagarTudoBotao, &QToolButton::clicked, this,
            [this] { assincrono::soltar(apagarTudo(), u"[memorias] apagar tudo: "_s); });
    raiz->addWidget(componentes::barraDePagina(voltar, idioma::t(u"Memória"_s),
                                               {avatar, _sincronizarBotao, _apagarTudoBotao}));

    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"memoria-rolagem"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* fundo = new QWidget;
    auto* centro = new QHBoxLayout(fundo);
    centro->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, 0);
    auto* miolo = new QWidget;
    miolo->setMaximumWidth(820);
    auto* coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::m);
    centro->addWidget(miolo, 1);

    // The information card and the memory switch.
    auto* cartao = new QFrame;
    cartao->setObjectName(u"memoria-cartao"_s);
    cartao->setStyleSheet(
        u"#memoria-cartao { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda), QString::number(tema::raio::cartao)));
    auto* cv = new QVBoxLayout(cartao);
    cv->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    cv->setSpacing(tema::espaco::m);
    _textoDoCartao = componentes::textoSimples(QString(), 13, c.naSuperficie);
    _textoDoCartao->setObjectName(u"memoria-texto-do-cartao"_s);
    _textoDoCartao->setWordWrap(true);
    cv->addWidget(_textoDoCartao);
    auto* linhaAtiva = new QHBoxLayout;
    auto* textosAtiva = new QVBoxLayout;
    textosAtiva->setSpacing(2);
    textosAtiva->addWidget(
        componentes::textoSimples(idioma::t(u"Memória ativa"_s), 14, c.naSuperficie, true));
    _subtituloDaMemoriaAtiva = componentes::textoSimples(QString(), 12, c.naSuperficieVariante);
    _subtituloDaMemoriaAtiva->setObjectName(u"memoria-ativa-subtitulo"_s);
    textosAtiva->addWidget(_subtituloDaMemoriaAtiva);
    linhaAtiva->addLayout(textosAtiva, 1);
    _memoriaAtiva = new Interruptor;
    _memoriaAtiva->setObjectName(u"memoria-ativa"_s);
    _memoriaAtiva->setAccessibleName(idioma::t(u"Memória ativa"_s));
    connect(_memoriaAtiva, &Interruptor::clicked, this, [this](bool ligada) {
        // The switch shows what the store holds once it has written.
        _memoriaAtiva->setChecked(!ligada);
        QPointer<MemoriaPage> eu = this;
        assincrono::soltar(
            [](QPointer<MemoriaPage> eu, QCoro::Task<bool> gravar) -> QCoro::Task<> {
                co_await std::move(gravar);
                if (eu) eu->_desenharCartao();
            }(eu, _ajustes.store.setMemoriaAtiva(ligada)),
            u"[memorias] memória ativa: "_s);
    });
    linhaAtiva->addWidget(_memoriaAtiva, 0, Qt::AlignVCenter);
    cv->addLayout(linhaAtiva);
    coluna->addWidget(cartao);

    auto* lista = new QWidget;
    lista->setObjectName(u"memoria-lista"_s);
    _lista = new QVBoxLayout(lista);
    _lista->setContentsMargins(0, 0, 0, 0);
    _lista->setSpacing(2);
    coluna->addWidget(lista);
    // Room under the last row for the floating button.
    coluna->addSpacing(88);
    coluna->addStretch(1);
    rolagem->setWidget(fundo);
    raiz->addWidget(rolagem, 1);

    _lembrar = componentes::botao(idioma::t(u"Lembrar"_s), "preenchido", this);
    _lembrar->setObjectName(u"memoria-lembrar"_s);
    _lembrar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naPrimaria));
    connect(_lembrar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(editar(std::nullopt), u"[memorias] lembrar: "_s); });
    _lembrar->raise();

    _desenharBarra();
    _desenharCartao();
    _desenharLista();

    QPointer<MemoriaPage> eu = this;
    assincrono::soltar(carregar(), u"[memorias] carregar: "_s);
    if (comConta())
        assincrono::soltar(
            [](QPointer<MemoriaPage> eu, SincroniaDaConta& sincronia) -> QCoro::Task<> {
                co_await sincronia.sincronizarMemorias();
                if (eu) co_await eu->carregar();
            }(eu, _sincronia),
            u"[memorias] sincronia ao abrir: "_s);
}

MemoriaPage::~MemoriaPage() = default;

bool MemoriaPage::comConta() const {
    return _provedores.provedorDaSincronia().has_value();
}

void MemoriaPage::_desenharBarra() {
    _sincronizarBotao->setVisible(comConta());
    _apagarTudoBotao->setVisible(!_memorias.isEmpty());
}

void MemoriaPage::_desenharCartao() {
    _textoDoCartao->setText(memoria_page::textoDoCartao(comConta()));
    const bool ativa = _ajustes.store.memoriaAtiva();
    _memoriaAtiva->setChecked(ativa);
    _subtituloDaMemoriaAtiva->setText(ativa ? idioma::t(u"usando nas respostas"_s)
                                            : idioma::t(u"desligada: nada é anotado nem usado"_s));
}

void MemoriaPage::_desenharLista() {
    componentes::tirarDaTela(_estado);
    _estado = nullptr;
    const tema::Cores& c = tema::atual().cores();
    if (_carregando || _memorias.isEmpty()) {
        for (const LinhaDesenhada& l : std::as_const(_linhas))
            componentes::tirarDaTela(l.widget);
        _linhas.clear();
        auto* caixa = new QWidget;
        auto* v = new QVBoxLayout(caixa);
        v->setContentsMargins(0, tema::espaco::gg, 0, tema::espaco::gg);
        if (_carregando) {
            caixa->setObjectName(u"memoria-carregando"_s);
            v->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        } else {
            caixa->setObjectName(u"memoria-vazia"_s);
            v->addWidget(componentes::iconeFixo(u"memoria"_s, c.naSuperficieVariante, 56), 0,
                         Qt::AlignCenter);
            QLabel* t = componentes::textoSimples(idioma::t(u"Nada guardado ainda. Conversa um pouco que ele "
                                                            u"começa a anotar sozinho — ou use o botão "
                                                            u"Lembrar para escrever você mesmo."_s),
                                                  14, c.naSuperficieVariante);
            t->setWordWrap(true);
            t->setAlignment(Qt::AlignCenter);
            v->addWidget(t);
        }
        _estado = caixa;
        _lista->addWidget(caixa);
        return;
    }
    // The rows in list order; a memory that shows the same keeps its row.
    QHash<QString, LinhaDesenhada> novas;
    QList<QWidget*> ordem;
    for (const Memoria& m : std::as_const(_memorias)) {
        const QString assinatura = assinaturaDe(m);
        LinhaDesenhada l = _linhas.take(m.id);
        if (!l.widget || l.assinatura != assinatura) {
            componentes::tirarDaTela(l.widget);
            l = {assinatura, _linha(m)};
        }
        novas.insert(m.id, l);
        ordem << l.widget;
    }
    for (const LinhaDesenhada& l : std::as_const(_linhas))
        componentes::tirarDaTela(l.widget);
    _linhas = std::move(novas);
    for (int i = 0; i < ordem.size(); ++i) {
        _lista->removeWidget(ordem.at(i));
        _lista->insertWidget(i, ordem.at(i));
    }
}

QWidget* MemoriaPage::_linha(const Memoria& m) {
    const tema::Cores& c = tema::atual().cores();
    const Memoria memoria = m;
    auto* linha =
        new Tocavel([this, memoria] { assincrono::soltar(editar(memoria), u"[memorias] editar: "_s); });
    linha->setObjectName(u"memoria:"_s + m.id);
    linha->setProperty("memoriaId", m.id);
    linha->setStyleSheet(u"Tocavel:hover { background: %1; border-radius: %2px; }"_s.arg(
        tema::css(c.hover), QString::number(tema::raio::pequeno)));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(m.automatica ? u"brilhos"_s : u"editar"_s,
                                        m.ativa ? c.primaria : c.naSuperficieVariante, 20),
                 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* texto = componentes::textoSimples(m.texto, 14, m.ativa ? c.naSuperficie : c.naSuperficieVariante);
    texto->setObjectName(u"memoria-texto"_s);
    texto->setWordWrap(true);
    if (!m.ativa) {
        QFont f = texto->font();
        f.setStrikeOut(true);
        texto->setFont(f);
        texto->setStyleSheet(texto->styleSheet() + u"text-decoration: line-through;"_s);
    }
    textos->addWidget(texto);
    const memoria_page::Subtitulo sub = memoria_page::subtitulo(m, comConta());
    auto* subtitulo = new RotuloLimitado(sub.texto, 1);
    subtitulo->setObjectName(u"memoria-subtitulo"_s);
    subtitulo->setProperty("erro", sub.erro);
    subtitulo->setStyleSheet(
        componentes::estiloDeTextoSimples(12, sub.erro ? c.erro : c.naSuperficieVariante));
    textos->addWidget(subtitulo);
    h->addLayout(textos, 1);
    auto* ativa = new Interruptor;
    ativa->setObjectName(u"memoria:ativa:"_s + m.id);
    ativa->setAccessibleName(idioma::t(u"Memória ativa"_s));
    ativa->setChecked(m.ativa);
    connect(ativa, &Interruptor::clicked, this, [this, memoria](bool ligada) {
        assincrono::soltar(alternar(memoria, ligada), u"[memorias] ativa: "_s);
    });
    h->addWidget(ativa, 0, Qt::AlignVCenter);
    QToolButton* apagar = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Apagar esta lembrança"_s));
    apagar->setObjectName(u"memoria:apagar:"_s + m.id);
    connect(apagar, &QToolButton::clicked, this,
            [this, memoria] { assincrono::soltar(confirmarEApagar(memoria), u"[memorias] apagar: "_s); });
    h->addWidget(apagar, 0, Qt::AlignVCenter);
    return linha;
}

void MemoriaPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _posicionarLembrar();
}

void MemoriaPage::_posicionarLembrar() {
    if (!_lembrar) return;
    _lembrar->adjustSize();
    const QSize t = _lembrar->sizeHint().expandedTo(QSize(0, 44));
    _lembrar->setGeometry(width() - t.width() - tema::espaco::gg, height() - t.height() - tema::espaco::gg,
                          t.width(), t.height());
    _lembrar->raise();
}

QCoro::Task<> MemoriaPage::carregar() {
    QPointer<MemoriaPage> eu = this;
    const int minha = ++_cargas;
    SincroniaDaConta& sincronia = _sincronia;
    const QString conta = _sessao.contaDasConversas();
    QList<Memoria> lista = co_await _ajustes.banco.listMemorias(conta);
    if (eu && eu->_cargas == minha) {
        _memorias = std::move(lista);
        _carregando = false;
        _desenharBarra();
        _desenharCartao();
        _desenharLista();
        Q_EMIT carregada();
    }
    co_await sincronia.contarMemorias();
}

QCoro::Task<> MemoriaPage::sincronizar() {
    QPointer<MemoriaPage> eu = this;
    SincroniaDaConta& sincronia = _sincronia;
    _carregando = true;
    _desenharLista();
    const int mudadas = co_await sincronia.sincronizarMemorias();
    if (!eu) co_return;
    co_await carregar();
    if (!eu) co_return;
    const QString erro = sincronia.erroDasMemorias();
    QString aviso;
    if (!erro.isEmpty())
        aviso = idioma::t(erro);
    else if (mudadas != 0)
        aviso = idioma::t(u"Lembranças sincronizadas"_s) + u": "_s + QString::number(mudadas);
    else
        aviso = idioma::t(u"Memória já estava em dia."_s);
    AvisoNoTopo::avisarNoTopo(this, aviso);
}

QCoro::Task<> MemoriaPage::salvar(QString texto, std::optional<Memoria> existente) {
    texto = texto.trimmed();
    if (texto.isEmpty()) co_return;
    QPointer<MemoriaPage> eu = this;
    SincroniaDaConta& sincronia = _sincronia;
    Db& banco = _ajustes.banco;
    const bool comConta = this->comConta();
    const qint64 agora = app_state::nowMs();
    Memoria m;
    if (existente) {
        m = *existente;
        m.texto = texto;
        m.syncState = u"dirty"_s;
    } else {
        m = Memoria(app_state::newId());
        m.texto = texto;
        m.origem = u"você escreveu"_s;
        m.ativa = true;
        m.automatica = false;
        m.remoteRevision = 0;
        m.remoteId = std::nullopt;
        m.syncState = u"local"_s;
        m.conta = _sessao.contaDasConversas();
        m.createdAt = agora;
    }
    m.updatedAt = agora;
    co_await banco.upsertMemoria(m);
    if (comConta) co_await sincronia.sincronizarMemorias();
    if (eu) co_await eu->carregar();
}

QCoro::Task<> MemoriaPage::alternar(Memoria memoria, bool ativa) {
    QPointer<MemoriaPage> eu = this;
    SincroniaDaConta& sincronia = _sincronia;
    Db& banco = _ajustes.banco;
    const bool comConta = this->comConta();
    memoria.ativa = ativa;
    memoria.updatedAt = app_state::nowMs();
    memoria.syncState = u"dirty"_s;
    co_await banco.upsertMemoria(memoria);
    if (comConta) co_await sincronia.sincronizarMemorias();
    if (eu) co_await eu->carregar();
}

QCoro::Task<bool> MemoriaPage::apagar(Memoria memoria) {
    QPointer<MemoriaPage> eu = this;
    const bool admin = _sessao.souAdmin();
    QString falha;
    try {
        co_await esquecimento::esquecerMemoria(memoria);
        co_return true;
    } catch (...) {
        falha = depuracao::textoDoErro(std::current_exception());
    }
    if (eu)
        AvisoNoTopo::avisarNoTopo(eu, idioma::t(u"Não foi possível apagar esta lembrança da conta."_s) +
                                          u' ' + app_state::erroParaTela(falha, admin));
    co_return false;
}

QCoro::Task<> MemoriaPage::editar(std::optional<Memoria> existente) {
    QPointer<MemoriaPage> eu = this;
    auto* d = new QDialog(window());
    d->setObjectName(u"memoria-editor"_s);
    const QString titulo = existente ? idioma::t(u"Editar lembrança"_s) : idioma::t(u"Lembrar disto"_s);
    d->setWindowTitle(titulo);
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    v->setSpacing(tema::espaco::m);
    v->addWidget(componentes::textoSimples(titulo, 18, tema::atual().cores().naSuperficie, true));
    auto* campo = new QPlainTextEdit(d);
    campo->setObjectName(u"memoria-campo"_s);
    campo->setPlaceholderText(idioma::t(u"Ex.: prefere respostas curtas e diretas"_s));
    campo->setPlainText(existente ? existente->texto : QString());
    campo->setTabChangesFocus(true);
    const int linha = campo->fontMetrics().lineSpacing();
    campo->setMinimumHeight(linha * 2 + 16);
    campo->setMaximumHeight(linha * 4 + 16);
    campo->setMinimumWidth(380);
    v->addWidget(campo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    QPushButton* salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    salvar->setObjectName(u"salvar"_s);
    connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
    connect(salvar, &QPushButton::clicked, d, &QDialog::accept);
    botoes->addWidget(cancelar);
    botoes->addWidget(salvar);
    v->addLayout(botoes);
    campo->setFocus();
    // The text as it stands when "Salvar" closes the dialog.
    const auto texto = std::make_shared<QString>();
    connect(d, &QDialog::accepted, d, [texto, campo] { *texto = campo->toPlainText(); });
    const int r = co_await resposta(d);
    if (r != QDialog::Accepted || !eu) co_return;
    co_await eu->salvar(*texto, existente);
}

QCoro::Task<> MemoriaPage::confirmarEApagar(Memoria memoria) {
    QPointer<MemoriaPage> eu = this;
    const int r = co_await resposta(
        perguntaDeEsquecer(window(), idioma::t(u"Esquecer esta lembrança?"_s), memoria.texto, 6));
    if (r != QDialog::Accepted || !eu) co_return;
    const bool apagada = co_await eu->apagar(memoria);
    if (apagada && eu) co_await eu->carregar();
}

QCoro::Task<> MemoriaPage::apagarTudo() {
    QPointer<MemoriaPage> eu = this;
    const QString conteudo =
        comConta()
            ? idioma::t(
                  u"Apaga as lembranças da sua conta e dos aparelhos sincronizados. As conversas continuam."_s)
            : idioma::t(u"Apaga todas as lembranças deste aparelho. As conversas continuam."_s);
    const int r =
        co_await resposta(perguntaDeEsquecer(window(), idioma::t(u"Esquecer tudo?"_s), conteudo, 6));
    if (r != QDialog::Accepted || !eu) co_return;
    co_await esquecimento::esquecerTudo();
    if (eu) co_await eu->carregar();
}
