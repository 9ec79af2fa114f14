#include "ui/equipe/compartilhar.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_estado.h"
#include "equipe/historico_compartilhado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace compartilhar {

namespace {

const QColor kCorDaEquipe(0xFF7C3AED);
const QColor kCorDoPessoal(0xFF0D9488);

QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// A person's id: "id", else "user_id".
QString idDe(const Json& p) {
    const QString id = textoDe(p, "id");
    return id.isEmpty() ? textoDe(p, "user_id") : id;
}

QList<ResumoEquipe> ativas(const EquipeEstado& estado) {
    QList<ResumoEquipe> r;
    for (const ResumoEquipe& e : estado.equipes())
        if (e.ativa) r << e;
    return r;
}

bool emailValido(const QString& email) {
    static const QRegularExpression forma(uR"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"_s);
    return forma.match(email).hasMatch();
}

// The account an operation began with: it goes on only while that one is signed in.
struct Guarda {
    ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    bool vale() const { return !conta.idDaConta.isEmpty() && EquipeApi::contexto().atual(conta); }
};

// A share whose answer never came (the time limit, a dropped connection, a server fault)
// may have made the room all the same.
bool podeTerCriado(const std::exception_ptr& falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        return !e.status || *e.status >= 500;
    } catch (...) {
        return false;
    }
}

// The room of this person made from `origem` that is still shared, as the inbox lists it now
// (read once, at once); none when there is none or the inbox did not answer.
QCoro::Task<std::optional<Json>> salaJaCriada(QString origem) {
    Json r;
    try {
        auto lendo = EquipeApi::pedir("GET", u"/caixa"_s, std::nullopt, EquipeApi::kPrazoPadraoMs,
                                      ConsultaDaEquipe{{u"desde"_s, u"0"_s}, {u"espera"_s, u"0"_s}});
        r = co_await std::move(lendo);
    } catch (...) {
        co_return std::nullopt;
    }
    const Json* conversas = json::campo(r, "conversas");
    if (!conversas || !conversas->is_array()) co_return std::nullopt;
    for (const Json& s : *conversas) {
        if (!s.is_object()) continue;
        const ConversaDaCaixa linha{s};
        if (linha.tipo() == u"ia" && linha.origem() == origem && linha.compartilhamentoAtivo() &&
            s.value("sou_dono_conversa", Json(false)) == true && ConversaGerenciavel{s}.idValido())
            co_return s;
    }
    co_return std::nullopt;
}

} // namespace

bool podeCompartilharComEquipe(const EquipeEstado& estado) {
    return estado.visivel() && !ativas(estado).isEmpty();
}

bool podeAdicionarPessoas(const std::optional<QString>& email) {
    return email && !email->trimmed().isEmpty();
}

SeletorComQuem::SeletorComQuem(QList<ResumoEquipe> equipes, QString eu, bool preferirEquipe, bool soEquipe,
                               std::function<void(std::optional<DestinoDoCompartilhar>)> fechar, QWidget* pai)
    : QWidget(pai), _equipes(std::move(equipes)), _eu(std::move(eu)), _soEquipe(soEquipe),
      _fechar(std::move(fechar)) {
    setObjectName(u"com-quem"_s);
    if (soEquipe || (preferirEquipe && !_equipes.isEmpty())) {
        if (!_equipes.isEmpty()) _escolha = u"eq:"_s + _equipes.first().id + u":todos"_s;
    } else {
        _escolha = u"pessoal"_s;
    }
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(
        idioma::t(soEquipe ? u"Levar para qual equipe?"_s : u"Compartilhar com quem?"_s), "tituloDeDialogo"));
    auto* explica = componentes::rotulo(
        idioma::t(
            u"Quem entra vê o que já foi conversado e pode pedir à IA junto. Cada pedido usa o limite de "
            u"quem pediu."_s),
        "legenda");
    explica->setWordWrap(true);
    coluna->addWidget(explica);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* dentro = new QWidget;
    _lista = new QVBoxLayout(dentro);
    _lista->setContentsMargins(0, 0, 0, 0);
    rolagem->setWidget(dentro);
    rolagem->setMinimumHeight(400);
    coluna->addWidget(rolagem, 1);
    _rotuloDoErro = componentes::rotulo(QString());
    _rotuloDoErro->setObjectName(u"com-quem-erro"_s);
    _rotuloDoErro->setWordWrap(true);
    coluna->addWidget(_rotuloDoErro);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"com-quem-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (_fechar) _fechar(std::nullopt);
    });
    _botaoConfirmar = componentes::botao(idioma::t(soEquipe ? u"Levar"_s : u"Compartilhar"_s), "preenchido");
    _botaoConfirmar->setObjectName(u"com-quem-confirmar"_s);
    connect(_botaoConfirmar, &QPushButton::clicked, this, [this] { _confirmar(); });
    botoes->addWidget(cancelar);
    botoes->addWidget(_botaoConfirmar);
    coluna->addLayout(botoes);
    _reconstruir();
}

void SeletorComQuem::_reconstruir() {
    QPointer<SeletorComQuem> eu(this);
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget;
    auto* col = new QVBoxLayout(_conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::p);
    const tema::Cores& cores = tema::atual().cores();
    const auto area = [&]() {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(28, 0, 0, tema::espaco::p);
        l->setSpacing(tema::espaco::xs);
        col->addWidget(w);
        return l;
    };
    for (const ResumoEquipe& e : std::as_const(_equipes)) {
        col->addWidget(_cartao(u"eq:"_s + e.id + u":todos"_s, idioma::t(u"Toda a equipe"_s) + u' ' + e.nome,
                               QString::number(e.membros) + u' ' + idioma::t(u"pessoas"_s), u"grupos"_s,
                               kCorDaEquipe));
        const QString escolher = u"eq:"_s + e.id + u":escolher"_s;
        col->addWidget(_cartao(escolher, idioma::t(u"Pessoas de"_s) + u' ' + e.nome,
                               idioma::t(u"Só quem você marcar vê a conversa"_s), u"pessoas"_s,
                               kCorDaEquipe));
        if (_escolha == escolher) {
            QVBoxLayout* l = area();
            if (!_membrosPorEquipe.contains(e.id)) {
                l->addWidget(componentes::girador(18, 2));
            } else {
                for (const Json& m : _membrosPorEquipe.value(e.id))
                    if (idDe(m) != _eu) l->addWidget(_pessoa(m, false));
            }
        }
    }
    if (!_soEquipe) {
        col->addWidget(
            _cartao(u"pessoal"_s, idioma::t(u"Só algumas pessoas"_s),
                    idioma::t(u"Até 4 pessoas no total, com qualquer plano. Gente de fora entra por "
                              u"convite."_s),
                    u"conta"_s, kCorDoPessoal));
        if (_escolha == u"pessoal") {
            QVBoxLayout* l = area();
            for (const Json& p : std::as_const(_conhecidos))
                l->addWidget(_pessoa(p, true));
            const bool cheio = noPessoal() >= kMaximoNoPessoal;
            auto* linha = new QHBoxLayout;
            auto* campo = new QLineEdit(_textoDoEmail);
            campo->setObjectName(u"com-quem-email"_s);
            campo->setPlaceholderText(idioma::t(u"E-mail de alguém de fora"_s));
            campo->setAccessibleName(campo->placeholderText());
            campo->setInputMethodHints(Qt::ImhEmailCharactersOnly);
            campo->setEnabled(!cheio);
            connect(campo, &QLineEdit::textChanged, this, [this](const QString& t) { _textoDoEmail = t; });
            connect(campo, &QLineEdit::returnPressed, this, [this] { _adicionarEmail(); });
            auto* mais = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Convidar"_s));
            mais->setObjectName(u"com-quem-email-mais"_s);
            mais->setEnabled(!cheio);
            connect(mais, &QToolButton::clicked, this, [this] { _adicionarEmail(); });
            linha->addWidget(campo, 1);
            linha->addWidget(mais);
            l->addLayout(linha);
            for (const QString& email : std::as_const(_emails)) {
                auto* chip =
                    new QPushButton(recursos::iconeDaInterface(u"email"_s, cores.naSuperficieVariante),
                                    QString(email).replace(u'&', u"&&"_s) + u"  ×"_s);
                chip->setObjectName(u"com-quem-chip-"_s + email);
                chip->setFlat(true);
                chip->setToolTip(email.toHtmlEscaped());
                connect(chip, &QPushButton::clicked, this, [this, email] {
                    _emails.removeAll(email);
                    _reconstruir();
                });
                l->addWidget(chip, 0, Qt::AlignLeft);
            }
            auto* conta =
                componentes::rotulo(idioma::t(u"Pessoas"_s) + u": "_s + QString::number(noPessoal()) + u'/' +
                                        QString::number(kMaximoNoPessoal) + u" · "_s +
                                        idioma::t(u"Depois dá para copiar um link de convite em Pessoas."_s),
                                    "legenda");
            conta->setObjectName(u"com-quem-contagem"_s);
            conta->setWordWrap(true);
            l->addWidget(conta);
        }
    }
    _rotuloDoErro->setText(_erro.value_or(QString()));
    _rotuloDoErro->setVisible(_erro.has_value());
    _rotuloDoErro->setStyleSheet(u"color: %1;"_s.arg(tema::css(cores.erro)));
    _botaoConfirmar->setEnabled(_escolha.has_value());
    col->addStretch();
    _lista->addWidget(_conteudo);
}

QWidget* SeletorComQuem::_cartao(const QString& opcao, const QString& titulo, const QString& subtitulo,
                                 const QString& icone, const QColor& cor) {
    const tema::Cores& cores = tema::atual().cores();
    const bool marcado = _escolha == opcao;
    auto* cartao = new QPushButton;
    cartao->setObjectName(u"com-quem-"_s + opcao);
    cartao->setCheckable(true);
    cartao->setChecked(marcado);
    cartao->setCursor(Qt::PointingHandCursor);
    cartao->setAccessibleName(titulo);
    cartao->setMinimumHeight(74);
    cartao->setStyleSheet(
        u"QPushButton#%1 { text-align: left; border-radius: 12px; border: 1px solid %2; "
        u"background: %3; }"_s.arg(cartao->objectName(), tema::css(marcado ? cor : cores.cartaoBorda),
                                   tema::css(marcado ? componentes::comAlfa(cor, 0.10) : cores.superficie)));
    auto* linha = new QHBoxLayout(cartao);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    auto* selo = componentes::iconeFixo(icone, cor, 20);
    selo->setFixedSize(34, 34);
    selo->setAlignment(Qt::AlignCenter);
    selo->setStyleSheet(
        u"background: %1; border-radius: 17px;"_s.arg(tema::css(componentes::comAlfa(cor, 0.14))));
    linha->addWidget(selo);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* t = componentes::rotulo(titulo);
    t->setStyleSheet(u"font-weight: 600; background: transparent;"_s);
    auto* s = componentes::rotulo(subtitulo, "legenda");
    s->setWordWrap(true);
    s->setStyleSheet(u"background: transparent;"_s);
    textos->addWidget(t);
    textos->addWidget(s);
    linha->addLayout(textos, 1);
    auto* radio = componentes::iconeFixo(marcado ? u"radioMarcado"_s : u"vazio"_s,
                                         marcado ? cor : cores.naSuperficieVariante, 20);
    linha->addWidget(radio);
    for (QWidget* w : {static_cast<QWidget*>(selo), static_cast<QWidget*>(t), static_cast<QWidget*>(s),
                       static_cast<QWidget*>(radio)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(cartao, &QPushButton::clicked, this, [this, opcao] { _escolher(opcao); });
    return cartao;
}

QWidget* SeletorComQuem::_pessoa(const Json& p, bool desativavel) {
    const QString id = idDe(p);
    auto* linha = new QWidget;
    linha->setObjectName(u"com-quem-pessoa-"_s + id);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 2, 0, 2);
    FotoDaPessoa::Dados d;
    d.nome = textoDe(p, "nome");
    d.foto = textoDe(p, "foto");
    d.id = id;
    d.tamanho = 28;
    d.online = json::campo(p, "online") && *json::campo(p, "online") == true;
    h->addWidget(new FotoDaPessoa(d));
    auto* caixa = new QCheckBox(QString(textoDe(p, "nome")).replace(u'&', u"&&"_s));
    caixa->setObjectName(u"com-quem-marca-"_s + id);
    caixa->setChecked(_marcados.contains(id));
    caixa->setEnabled(!desativavel || caixa->isChecked() || noPessoal() < kMaximoNoPessoal);
    connect(caixa, &QCheckBox::toggled, this, [this, id](bool m) { _marcar(id, m); });
    h->addWidget(caixa, 1);
    return linha;
}

void SeletorComQuem::_marcar(const QString& id, bool marcado) {
    if (marcado && !_marcados.contains(id)) _marcados << id;
    if (!marcado) _marcados.removeAll(id);
    _erro.reset();
    _reconstruir();
}

void SeletorComQuem::_escolher(const QString& opcao) {
    if (_escolha != opcao) _marcados.clear();
    _escolha = opcao;
    _erro.reset();
    if (opcao.startsWith(u"eq:"_s) && opcao.endsWith(u":escolher"_s)) {
        const QString equipeId = opcao.section(u':', 1, 1);
        if (!_membrosPorEquipe.contains(equipeId))
            assincrono::soltar(_carregarMembros(equipeId), u"[equipe] membros: "_s);
    }
    _reconstruir();
}

QCoro::Task<> SeletorComQuem::_carregarMembros(QString equipeId) {
    QPointer<SeletorComQuem> eu(this);
    try {
        auto lendo = equipe_page::membrosDaEquipe(equipeId);
        QList<Json> membros = co_await std::move(lendo);
        if (!eu) co_return;
        for (Json& m : membros)
            if (textoDe(m, "id").isEmpty()) m["id"] = json::js(textoDe(m, "user_id"));
        _membrosPorEquipe.insert(equipeId, membros);
    } catch (...) {
        if (!eu) co_return;
        _erro = equipe_page::textoDoErroDaEquipe(std::current_exception());
    }
    _reconstruir();
}

QCoro::Task<> SeletorComQuem::_carregarConhecidos() {
    QPointer<SeletorComQuem> eu(this);
    try {
        auto lendo = EquipeApi::pedir("GET", u"/conhecidos"_s);
        const Json r = co_await std::move(lendo);
        if (!eu) co_return;
        _conhecidos.clear();
        if (const Json* lista = json::campo(r, "data"); lista && lista->is_array())
            for (const Json& p : *lista)
                if (p.is_object()) _conhecidos << p;
        _reconstruir();
    } catch (...) {
        // Without known people the personal area still takes e-mail addresses.
    }
}

void SeletorComQuem::_adicionarEmail() {
    const QString email = _textoDoEmail.trimmed().toLower();
    if (!emailValido(email)) {
        _erro = idioma::t(u"Informe um e-mail válido."_s);
    } else if (noPessoal() >= kMaximoNoPessoal) {
        _erro = idioma::t(u"Uma conversa compartilhada tem até 4 pessoas."_s);
    } else {
        if (!_emails.contains(email)) _emails << email;
        _textoDoEmail.clear();
        _erro.reset();
    }
    _reconstruir();
    if (auto* campo = findChild<QLineEdit*>(u"com-quem-email"_s)) campo->setFocus();
}

void SeletorComQuem::_confirmar() {
    if (!_escolha) return;
    if (*_escolha == u"pessoal") {
        DestinoDoCompartilhar d;
        d.pessoas = _marcados;
        d.emails = _emails;
        if (_fechar) _fechar(d);
        return;
    }
    const QString equipeId = _escolha->section(u':', 1, 1);
    const bool escolhidas = _escolha->endsWith(u":escolher"_s);
    for (const ResumoEquipe& e : std::as_const(_equipes)) {
        if (e.id != equipeId) continue;
        if (escolhidas && _marcados.isEmpty()) {
            _erro = idioma::t(u"Escolha pelo menos uma pessoa da equipe."_s);
            _reconstruir();
            return;
        }
        DestinoDoCompartilhar d;
        d.equipeId = e.id;
        d.equipeNome = e.nome;
        if (escolhidas) d.membros = _marcados;
        if (_fechar) _fechar(d);
        return;
    }
}

QCoro::Task<std::optional<DestinoDoCompartilhar>> escolherComQuem(QWidget* contexto, EquipeEstado& estado,
                                                                  bool preferirEquipe, bool soEquipe) {
    auto resultado = std::make_shared<std::optional<DestinoDoCompartilhar>>();
    const QString eu = EquipeApi::contexto().capturar().idDaConta;
    const QList<ResumoEquipe> equipes = ativas(estado);
    std::function<QWidget*(largura::Painel&)> construir = [=](largura::Painel& painel) -> QWidget* {
        QPointer<largura::Painel> p(&painel);
        auto* seletor = new SeletorComQuem(equipes, eu, preferirEquipe, soEquipe,
                                           [p, resultado](std::optional<DestinoDoCompartilhar> d) {
                                               *resultado = std::move(d);
                                               if (p) p->fechar(QVariant(resultado->has_value()));
                                           });
        if (!soEquipe) assincrono::soltar(seletor->_carregarConhecidos(), u"[equipe] conhecidos: "_s);
        return seletor;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 680;
    const std::optional<QVariant> r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    if (!r || !r->toBool()) co_return std::nullopt;
    co_return *resultado;
}

namespace {
// The share request; when its answer never came, the room it may have made is looked for in
// the inbox, and found it stands for the answer, so trying again never makes a second room.
QCoro::Task<Json> compartilharSemDuplicar(QCoro::Task<Json> pedido, QString origem, bool pessoal) {
    const Guarda g;
    std::exception_ptr falha;
    try {
        co_return co_await std::move(pedido);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!g.vale() || !podeTerCriado(falha)) std::rethrow_exception(falha);
    auto procurando = salaJaCriada(origem);
    const std::optional<Json> sala = co_await std::move(procurando);
    if (!sala || !g.vale()) std::rethrow_exception(falha);
    depuracao::escrever(u"[equipe] compartilhar: a sala veio sem resposta; a caixa a mostrou"_s);
    if (!pessoal) co_return *sala;
    co_return Json{{"sala", *sala}, {"equipe_id", sala->value("equipe_id", Json(""))}};
}
} // namespace

QCoro::Task<> compartilharConversa(QWidget* contexto, Conversation conversa, ServicosDoCompartilhar servicos,
                                   bool preferirEquipe) {
    const QPointer<QWidget> tela(contexto);
    const Guarda g;
    const auto mostrada = [&tela] { return tela && tela->isVisible(); };
    if (const std::optional<ConversaDaCaixa> sala = servicos.caixa.compartilhadaDe(conversa.id)) {
        if (!servicos.abrirPessoas) co_return;
        co_await servicos.abrirPessoas(contexto, sala->sala);
        if (g.vale()) servicos.caixa._reiniciar();
        co_return;
    }
    auto escolhendo = escolherComQuem(contexto, servicos.estado, preferirEquipe);
    const std::optional<DestinoDoCompartilhar> destino = co_await std::move(escolhendo);
    if (!destino || !tela || !g.vale()) co_return;
    QList<Message> mensagens;
    if (servicos.lerMensagens) mensagens = co_await servicos.lerMensagens(conversa.id);
    if (!g.vale()) co_return;
    Json historico = Json::array();
    for (const Json& h : historico_compartilhado::historicoParaCompartilhar(mensagens))
        historico.push_back(h);
    const QString modelo = historico_compartilhado::modeloDoCompartilhar(
        conversa, servicos.perfilDeSync ? servicos.perfilDeSync() : std::nullopt);
    const QString modo = conversa.codigo ? u"code"_s : u"chat"_s;
    const auto avisarFalha = [&](const std::exception_ptr& falha) {
        depuracao::escrever(u"[equipe] compartilhar: "_s + depuracao::textoDoErro(falha));
        if (mostrada() && g.vale()) equipe_page::avisarEquipe(tela, equipe_page::textoDoErroDaEquipe(falha));
    };
    QString salaId;
    try {
        if (!destino->equipeId) {
            Json pessoas = Json::array();
            for (const QString& p : destino->pessoas)
                pessoas.push_back(json::js(p));
            auto pedindo = EquipeApi::pedir("POST", u"/compartilhar"_s,
                                            Json{{"titulo", json::js(conversa.title)},
                                                 {"modelo", json::js(modelo)},
                                                 {"modo", json::js(modo)},
                                                 {"origem", json::js(conversa.id)},
                                                 {"pessoas", pessoas},
                                                 {"mensagens", historico}});
            auto pedido = compartilharSemDuplicar(std::move(pedindo), conversa.id, true);
            const Json r = co_await std::move(pedido);
            if (!g.vale()) co_return;
            const Json* sala = json::campo(r, "sala");
            salaId = sala && sala->is_object() ? textoDe(*sala, "id") : QString();
            const QString equipeDoConvite = textoDe(r, "equipe_id");
            for (const QString& email : destino->emails) {
                if (!g.vale()) co_return;
                // An answer without the team that holds the room invites nobody.
                if (!ConversaGerenciavel{Json{{"id", json::js(equipeDoConvite)}}}.idValido()) break;
                try {
                    auto convidando = EquipeApi::pedir("POST", u"/"_s + equipeDoConvite + u"/convites"_s,
                                                       Json{{"email", json::js(email)}});
                    co_await std::move(convidando);
                } catch (...) {
                    if (!g.vale()) co_return;
                    avisarFalha(std::current_exception());
                }
            }
        } else {
            Json membros = Json::array();
            for (const QString& m : destino->membros)
                membros.push_back(json::js(m));
            auto pedindo = EquipeApi::pedir("POST", u"/"_s + *destino->equipeId + u"/salas"_s,
                                            Json{{"tipo", "ia"},
                                                 {"titulo", json::js(conversa.title)},
                                                 {"modelo", json::js(modelo)},
                                                 {"modo", json::js(modo)},
                                                 {"origem", json::js(conversa.id)},
                                                 {"membros", membros},
                                                 {"mensagens", historico}});
            auto pedido = compartilharSemDuplicar(std::move(pedindo), conversa.id, false);
            const Json r = co_await std::move(pedido);
            if (!g.vale()) co_return;
            salaId = textoDe(r, "id");
        }
        if (!g.vale()) co_return;
        servicos.caixa._reiniciar();
        if (!mostrada()) co_return;
        // A room the answer does not name cannot be linked or opened.
        if (!ConversaGerenciavel{Json{{"id", json::js(salaId)}}}.idValido())
            throw std::runtime_error("compartilhar: resposta sem sala");
        equipe_page::avisarEquipe(tela, destino->equipeId ? idioma::t(u"Conversa compartilhada com"_s) +
                                                                u' ' + destino->equipeNome + u'.'
                                                          : idioma::t(u"Conversa compartilhada."_s));
        servicos.compartilhado.registrarOrigem(conversa.id, salaId);
        if (servicos.abrirChat) co_await servicos.abrirChat(tela, salaId);
    } catch (...) {
        avisarFalha(std::current_exception());
    }
}

} // namespace compartilhar
