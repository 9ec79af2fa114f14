#include "ui/mcp/mcp_eventos_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/mcp/mcp_eventos_api.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// ---- services -----------------------------------------------------------------------------

ServicosDeEventosMcp ServicosDeEventosMcp::doSistema(Mcp* registro, const EquipeEstado* equipes) {
    ServicosDeEventosMcp s;
    s.tipos = [registro](ServidorMcp x) { return McpEventosApi::tipos(registro, std::move(x)); };
    s.assinaturas = [] { return McpEventosApi::listarAssinaturas(); };
    s.preferencias = [](QString slug) { return McpEventosApi::preferencias(std::move(slug)); };
    s.salvarPreferencias = [](QString slug, PreferenciasDeEventos p) {
        return McpEventosApi::salvarPreferencias(std::move(slug), std::move(p));
    };
    s.ligar = [registro](ServidorMcp x, QStringList tipos) {
        return McpEventosApi::ligarNotificacoes(registro, std::move(x), std::move(tipos));
    };
    s.desligar = [registro](ServidorMcp x, AssinaturaDeEventos a) {
        return McpEventosApi::desligarNotificacoes(registro, std::move(x), std::move(a));
    };
    // Each of the account's teams as its own record, one after another, in the list's order.
    s.equipes = [equipes]() -> QCoro::Task<QList<Json>> {
        QList<Json> registros;
        if (!equipes) co_return registros;
        // A copy: the list may be reloaded while the requests run.
        const QList<ResumoEquipe> lista = equipes->equipes();
        for (const ResumoEquipe& e : lista) {
            if (e.id.isEmpty()) continue;
            const QString caminho = u"/"_s + QString::fromLatin1(QUrl::toPercentEncoding(e.id));
            registros << co_await EquipeApi::pedir("GET", caminho);
        }
        co_return registros;
    };
    s.idDaConta = [] { return ContextoDaContaApi().capturar().idDaConta; };
    s.listarRelatorios = [] { return McpEventosApi::listarRelatorios(); };
    s.criarRelatorio = [](AgendaDeRelatorio a, QString fuso, QString url, QString nome, QString pedido,
                          QString slug) {
        return McpEventosApi::criarRelatorio(std::move(a), std::move(fuso), std::move(url), std::move(nome),
                                             std::move(pedido), std::move(slug));
    };
    s.editarRelatorio = [](QString id, AgendaDeRelatorio a, QString fuso, QString nome, QString pedido) {
        return McpEventosApi::editarRelatorio(std::move(id), std::move(a), std::move(fuso), std::move(nome),
                                              std::move(pedido));
    };
    s.pausarRelatorio = [](QString id) { return McpEventosApi::pausarRelatorio(std::move(id)); };
    s.retomarRelatorio = [](QString id) { return McpEventosApi::retomarRelatorio(std::move(id)); };
    s.removerRelatorio = [](QString id) { return McpEventosApi::removerRelatorio(std::move(id)); };
    s.fuso = [] { return mcp_eventos_fuso::fusoDoAparelhoMcp(); };
    s.capturar = [] { return ContextoDaContaApi().capturar(); };
    s.atual = [](const ContextoDaContaApi::Captura& c) { return ContextoDaContaApi().atual(c); };
    return s;
}

// ---- loading and texts ----------------------------------------------------------------------

namespace mcp_eventos_painel {

QCoro::Task<DadosEventosMcp> carregarEventosDoMcp(ServicosDeEventosMcp s, ServidorMcp servidor,
                                                  ContextoDaContaApi::Captura captura) {
    const auto conferir = [&s, &captura] {
        if (s.atual && !s.atual(captura)) ContextoDaContaApi::falharContaMudou();
    };
    DadosEventosMcp d;
    d.tipos = co_await s.tipos(servidor);
    conferir();
    for (const AssinaturaDeEventos& a : co_await s.assinaturas())
        if (a.conexaoSlug == servidor.slug()) d.assinaturas << a;
    conferir();
    d.preferencias = co_await s.preferencias(servidor.slug());
    conferir();
    const QString eu = s.idDaConta ? s.idDaConta() : QString();
    QList<Json> equipes;
    if (s.equipes) equipes = co_await s.equipes();
    conferir();
    // Someone in several teams keeps the place of the first and the name of the last.
    QHash<QString, qsizetype> posicao;
    for (const Json& equipe : equipes) {
        if (!equipe.is_object()) continue;
        const auto membros = equipe.find("membros");
        if (membros == equipe.end() || !membros->is_array()) continue;
        for (const Json& m : *membros) {
            if (!m.is_object()) continue;
            const auto id = m.find("user_id");
            if (id == m.end() || !id->is_string()) continue;
            const QString pessoa = json::qs(*id);
            if (pessoa.isEmpty() || pessoa == eu) continue;
            QString nome;
            if (const auto n = m.find("nome"); n != m.end() && n->is_string()) nome = json::qs(*n);
            if (nome.isEmpty()) nome = pessoa;
            if (const auto achada = posicao.constFind(pessoa); achada != posicao.cend()) {
                d.pessoas[*achada].second = nome;
                continue;
            }
            posicao.insert(pessoa, d.pessoas.size());
            d.pessoas.append({pessoa, nome});
        }
    }
    co_return d;
}

QString resumoEventosMcp(const DadosEventosMcp& d) {
    if (!d.ligado()) return idioma::t(u"Desligado"_s);
    const qsizetype n = d.tiposAtivos().size();
    const QString tipos =
        n == 1 ? idioma::t(u"1 tipo"_s) : idioma::t(u"{n} tipos"_s).replace(u"{n}"_s, QString::number(n));
    const QStringList nomes = d.nomesDestinatarios();
    QString quem;
    if (nomes.isEmpty()) {
        quem = idioma::t(u"só você"_s);
    } else {
        quem = idioma::t(u"você"_s) + u" + "_s;
        if (nomes.size() <= 2)
            quem += nomes.join(u", "_s);
        else
            quem += nomes.mid(0, 2).join(u", "_s) + u" +"_s + QString::number(nomes.size() - 2);
    }
    return idioma::t(u"Ativo"_s) + u" · "_s + tipos + u" · "_s + quem;
}

bool silenciadoAgora(const PreferenciasDeEventos& p, const QDateTime& agora) {
    return p.silenciadoAte && *p.silenciadoAte > agora;
}

QString textoSilenciadoAte(const QDateTime& instante, const QDateTime& agora) {
    const QDateTime local = instante.toLocalTime();
    const QString hora = local.toString(u"HH:mm"_s);
    const QString inicio = idioma::t(u"Silenciado até"_s) + u" "_s;
    if (local.date() == agora.toLocalTime().date()) return inicio + hora;
    return inicio + local.toString(u"dd/MM"_s) + u" "_s + hora;
}

void abrirEventosDoMcp(QWidget* pai, const ServidorMcp& servidor, const ServicosDeEventosMcp& servicos) {
    // Owned by the window, not by the card that opens it: the page may rebuild its list (and
    // the card) while the panel is open.
    QWidget* janela = pai ? pai->window() : nullptr;
    auto* painel = new PainelEventosMcp(servidor, servicos, janela);
    painel->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog on a wide window; on a narrow one it takes the window's width, as a sheet.
    if (janela && janela->width() < 600) painel->setFixedWidth(janela->width());
    painel->exec();
}

} // namespace mcp_eventos_painel

namespace {

QLabel* secundario(const QString& texto) {
    QLabel* r = componentes::textoSimples(texto, tema::Papel::subtituloDeLista,
                                          tema::atual().cores().naSuperficieVariante);
    r->setWordWrap(true);
    return r;
}

// A row of a plain-text name and a switch named `nome` (its label: `nome` + "-rotulo").
Interruptor* linhaComChave(QVBoxLayout* coluna, const QString& texto, const QString& nome, bool ligado) {
    auto* linha = new QHBoxLayout;
    QLabel* rotulo = componentes::rotuloDeTexto(texto);
    rotulo->setObjectName(nome + u"-rotulo"_s);
    rotulo->setWordWrap(true);
    linha->addWidget(rotulo, 1);
    auto* chave = new Interruptor;
    chave->setObjectName(nome);
    chave->setChecked(ligado);
    linha->addWidget(chave, 0, Qt::AlignVCenter);
    coluna->addLayout(linha);
    return chave;
}

QLabel* tituloDeSecao(const QString& texto) {
    return componentes::rotulo(texto, "tituloDeLista");
}

QString mensagemDe(const std::exception& e) {
    if (const auto* m = dynamic_cast<const ErroDeEstado*>(&e)) return m->mensagem();
    return QString::fromUtf8(e.what());
}

// The schedule as the form's field shows it: the interface language's description when the
// grammar reads it back, else the Portuguese one, which it always reads.
QString agendaEmPalavras(const AgendaDeRelatorio& a) {
    const QString daLingua = a.descrever(Idioma::codigo());
    if (mcp_eventos::interpretarAgenda(daLingua) == a) return daLingua;
    return a.descrever(u"pt"_s);
}

} // namespace

// ---- the panel ------------------------------------------------------------------------------

PainelEventosMcp::PainelEventosMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos, QWidget* pai)
    : QDialog(pai), _servidor(std::move(servidor)), _s(std::move(servicos)) {
    setObjectName(u"mcp-eventos-painel"_s);
    setModal(true);
    setWindowTitle(idioma::t(u"Notificações e relatórios"_s));
    resize(560, 640);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::iconeFixo(u"sino"_s, tema::atual().cores().primaria, 22));
    auto* titulo = componentes::textoSimples(_servidor.nome, tema::Papel::tituloDeDialogo,
                                             tema::atual().cores().naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setWordWrap(true);
    cabeca->addWidget(titulo, 1);
    auto* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"fechar"_s);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    cabeca->addWidget(fechar, 0, Qt::AlignTop);
    coluna->addLayout(cabeca);

    _abas = new QTabWidget;
    _abas->setObjectName(u"abas"_s);
    coluna->addWidget(_abas, 1);

    // Notifications
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    auto* colunaN = new QVBoxLayout(corpo);
    colunaN->setContentsMargins(tema::espaco::p, tema::espaco::m, tema::espaco::p, tema::espaco::m);
    colunaN->setSpacing(tema::espaco::p);
    _estado = componentes::rotuloDeTexto();
    _estado->setObjectName(u"estado"_s);
    _estado->setWordWrap(true);
    colunaN->addWidget(_estado);
    _notificacoes = new QVBoxLayout;
    _notificacoes->setSpacing(tema::espaco::p);
    colunaN->addLayout(_notificacoes);
    colunaN->addStretch(1);
    rolagem->setWidget(corpo);
    _abas->addTab(rolagem, idioma::t(u"Notificações"_s));

    // Reports
    auto* rolagemR = new QScrollArea;
    rolagemR->setWidgetResizable(true);
    rolagemR->setFrameShape(QFrame::NoFrame);
    auto* corpoR = new QWidget;
    corpoR->setObjectName(u"mcp-relatorios"_s);
    auto* colunaR = new QVBoxLayout(corpoR);
    colunaR->setContentsMargins(tema::espaco::p, tema::espaco::m, tema::espaco::p, tema::espaco::m);
    colunaR->setSpacing(tema::espaco::p);
    auto* novo = componentes::botao(idioma::t(u"Novo relatório"_s), "preenchido");
    novo->setObjectName(u"novo-relatorio"_s);
    connect(novo, &QPushButton::clicked, this, &PainelEventosMcp::novoRelatorio);
    colunaR->addLayout(componentes::cabecaDeSecao(
        idioma::t(u"Relatórios programados"_s),
        idioma::t(
            u"A sua conta roda o pedido nesta conexão no horário marcado e manda o resultado para você."_s),
        novo));
    _estadoRelatorios = componentes::rotuloDeTexto();
    _estadoRelatorios->setObjectName(u"estado-relatorios"_s);
    _estadoRelatorios->setWordWrap(true);
    colunaR->addWidget(_estadoRelatorios);
    _listaRelatorios = new QVBoxLayout;
    _listaRelatorios->setSpacing(tema::espaco::p);
    colunaR->addLayout(_listaRelatorios);
    colunaR->addStretch(1);
    rolagemR->setWidget(corpoR);
    _abas->addTab(rolagemR, idioma::t(u"Relatórios"_s));

    carregar();
    carregarRelatorios();
}

PainelEventosMcp::~PainelEventosMcp() {
    *_vivo = false;
}

QString PainelEventosMcp::textoDoEstado() const {
    return _estado->isVisible() || !_estado->text().isEmpty() ? _estado->text() : QString();
}

QString PainelEventosMcp::textoDosRelatorios() const {
    return _estadoRelatorios->text();
}

void PainelEventosMcp::_mostrar(QLabel* rotulo, const QString& texto, bool erro) {
    rotulo->setText(texto);
    rotulo->setVisible(!texto.isEmpty());
    const tema::Tema& t = tema::atual();
    rotulo->setStyleSheet(componentes::estiloDeTextoSimples(
        tema::tamanhoDe(tema::Papel::corpo), erro ? t.cores().erro : t.cores().naSuperficieVariante));
}

void PainelEventosMcp::carregar() {
    const int geracao = ++_geracao;
    ++_ocupado;
    _mostrar(_estado, idioma::t(u"Carregando…"_s), false);
    auto vivo = _vivo;
    assincrono::soltar(
        [](PainelEventosMcp* eu, std::shared_ptr<bool> vivo, int geracao, ServicosDeEventosMcp s,
           ServidorMcp servidor) -> QCoro::Task<> {
            std::optional<DadosEventosMcp> dados;
            QString erro;
            try {
                const auto captura = s.capturar ? s.capturar() : ContextoDaContaApi::Captura{};
                dados = co_await mcp_eventos_painel::carregarEventosDoMcp(s, servidor, captura);
            } catch (const std::exception& e) {
                erro = mensagemDe(e);
            }
            if (!*vivo) co_return;
            --eu->_ocupado;
            if (geracao != eu->_geracao) co_return;
            if (dados) {
                eu->_dados = std::move(dados);
                eu->_silenciadoAte = eu->_dados->prefs().silenciadoAte;
                eu->_mostrar(eu->_estado, {}, false);
            } else {
                eu->_mostrar(eu->_estado,
                             idioma::t(u"Não consegui ler o estado agora."_s) + u"\n"_s + idioma::t(erro),
                             true);
            }
            eu->_montarNotificacoes();
        }(this, vivo, geracao, _s, _servidor),
        u"[mcp-eventos] "_s);
}

void PainelEventosMcp::_montarNotificacoes() {
    componentes::esvaziar(_notificacoes);
    _tipos.clear();
    _pessoas.clear();
    _ligado = nullptr;
    _descanso = nullptr;
    _inicio = _fim = nullptr;
    if (!_dados) return;
    const DadosEventosMcp& d = *_dados;
    const PreferenciasDeEventos prefs = d.prefs();
    const tema::Tema& t = tema::atual();

    auto* linha = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->addWidget(tituloDeSecao(idioma::t(u"Receber notificações"_s)));
    auto* resumo = secundario(mcp_eventos_painel::resumoEventosMcp(d));
    resumo->setObjectName(u"resumo"_s);
    textos->addWidget(resumo);
    linha->addLayout(textos, 1);
    _ligado = new Interruptor;
    _ligado->setObjectName(u"ligado"_s);
    _ligado->setChecked(d.ligado());
    _ligado->setEnabled(!d.tipos.isEmpty() || d.ligado());
    connect(_ligado, &QAbstractButton::clicked, this, [this](bool ligar) { alternarNotificacoes(ligar); });
    linha->addWidget(_ligado, 0, Qt::AlignVCenter);
    _notificacoes->addLayout(linha);
    _notificacoes->addWidget(componentes::divisor());

    _notificacoes->addWidget(tituloDeSecao(idioma::t(u"Tipos de evento"_s)));
    if (d.tipos.isEmpty())
        _notificacoes->addWidget(secundario(idioma::t(u"Esta conexão não informou tipos de evento."_s)));
    for (const TipoDeEventoMcp& tipo : d.tipos) {
        Interruptor* caixa = linhaComChave(_notificacoes, tipo.nome, u"tipo-"_s + tipo.id,
                                           !prefs.tiposDesligados.contains(tipo.id));
        if (!tipo.descricao.trimmed().isEmpty()) _notificacoes->addWidget(secundario(tipo.descricao));
        _tipos.append({tipo.id, caixa});
    }
    _notificacoes->addWidget(componentes::divisor());

    _notificacoes->addWidget(tituloDeSecao(idioma::t(u"Silenciar"_s)));
    const QDateTime agora = relogio::agora();
    PreferenciasDeEventos comSilencio = prefs;
    comSilencio.silenciadoAte = _silenciadoAte;
    if (mcp_eventos_painel::silenciadoAgora(comSilencio, agora)) {
        auto* ate = secundario(mcp_eventos_painel::textoSilenciadoAte(*_silenciadoAte, agora));
        ate->setObjectName(u"silenciado-ate"_s);
        _notificacoes->addWidget(ate);
    }
    auto* botoes = new QHBoxLayout;
    for (const auto& [minutos, texto] : QList<std::pair<int, QString>>{{60, idioma::t(u"1 hora"_s)},
                                                                       {8 * 60, idioma::t(u"8 horas"_s)},
                                                                       {24 * 60, idioma::t(u"24 horas"_s)}}) {
        auto* b = componentes::botao(texto);
        b->setObjectName(u"silenciar-"_s + QString::number(minutos));
        const int m = minutos;
        connect(b, &QPushButton::clicked, this, [this, m] { silenciarPor(m); });
        botoes->addWidget(b);
    }
    if (mcp_eventos_painel::silenciadoAgora(comSilencio, agora)) {
        auto* b = componentes::botao(idioma::t(u"Reativar agora"_s));
        b->setObjectName(u"reativar"_s);
        connect(b, &QPushButton::clicked, this, [this] { silenciarPor(0); });
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    _notificacoes->addLayout(botoes);
    _notificacoes->addWidget(componentes::divisor());

    _notificacoes->addWidget(tituloDeSecao(idioma::t(u"Horário de descanso"_s)));
    auto* descanso = new QHBoxLayout;
    descanso->addWidget(componentes::rotuloDeTexto(idioma::t(u"Não avisar entre"_s)));
    _inicio = new QTimeEdit;
    _inicio->setObjectName(u"descanso-inicio"_s);
    _inicio->setDisplayFormat(u"HH:mm"_s);
    _fim = new QTimeEdit;
    _fim->setObjectName(u"descanso-fim"_s);
    _fim->setDisplayFormat(u"HH:mm"_s);
    const int ini = prefs.descansoInicio.value_or(22 * 60), fim = prefs.descansoFim.value_or(7 * 60);
    _inicio->setTime(QTime(ini / 60, ini % 60));
    _fim->setTime(QTime(fim / 60, fim % 60));
    descanso->addWidget(_inicio);
    descanso->addWidget(componentes::rotulo(idioma::t(u"e"_s), "secundario"));
    descanso->addWidget(_fim);
    descanso->addStretch(1);
    _descanso = new Interruptor;
    _descanso->setObjectName(u"descanso"_s);
    _descanso->setChecked(prefs.descansoInicio && prefs.descansoFim);
    descanso->addWidget(_descanso, 0, Qt::AlignVCenter);
    _notificacoes->addLayout(descanso);
    _notificacoes->addWidget(componentes::divisor());

    _notificacoes->addWidget(tituloDeSecao(idioma::t(u"Quem também recebe"_s)));
    if (d.pessoas.isEmpty())
        _notificacoes->addWidget(
            secundario(idioma::t(u"Só você recebe: ninguém da sua equipe para escolher."_s)));
    for (const auto& [id, nome] : d.pessoas) {
        bool marcado = false;
        for (const auto& [quem, recebe] : prefs.destinatarios)
            if (quem == id) marcado = recebe;
        _pessoas.append({id, linhaComChave(_notificacoes, nome, u"pessoa-"_s + id, marcado)});
    }

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    auto* salvarB = componentes::botao(idioma::t(u"Salvar preferências"_s), "preenchido");
    salvarB->setObjectName(u"salvar"_s);
    connect(salvarB, &QPushButton::clicked, this, &PainelEventosMcp::salvar);
    rodape->addWidget(salvarB);
    _notificacoes->addSpacing(tema::espaco::p);
    _notificacoes->addLayout(rodape);
    Q_UNUSED(t);
}

PreferenciasDeEventos PainelEventosMcp::_preferenciasDaTela() const {
    PreferenciasDeEventos p = _dados ? _dados->prefs() : PreferenciasDeEventos{};
    p.tiposDesligados.clear();
    for (const auto& [id, caixa] : _tipos)
        if (!caixa->isChecked()) p.tiposDesligados << id;
    // Switched-off types the server no longer lists stay as they were.
    if (_dados)
        for (const QString& id : _dados->prefs().tiposDesligados) {
            bool listado = false;
            for (const auto& par : _tipos)
                listado = listado || par.first == id;
            if (!listado) p.tiposDesligados << id;
        }
    p.silenciadoAte = _silenciadoAte;
    if (_descanso && _descanso->isChecked()) {
        p.descansoInicio = _inicio->time().hour() * 60 + _inicio->time().minute();
        p.descansoFim = _fim->time().hour() * 60 + _fim->time().minute();
    } else {
        p.descansoInicio.reset();
        p.descansoFim.reset();
    }
    QList<std::pair<QString, bool>> destinatarios;
    for (const auto& [id, caixa] : _pessoas)
        destinatarios.append({id, caixa->isChecked()});
    // Chosen people who are no longer on a team keep their choice.
    if (_dados)
        for (const auto& [id, recebe] : _dados->prefs().destinatarios) {
            bool listado = false;
            for (const auto& par : _pessoas)
                listado = listado || par.first == id;
            if (!listado) destinatarios.append({id, recebe});
        }
    p.destinatarios = destinatarios;
    return p;
}

void PainelEventosMcp::_agir(std::function<QCoro::Task<>()> acao, QLabel* rotulo, bool recarregarRelatorios) {
    ++_ocupado;
    _mostrar(rotulo, idioma::t(u"Salvando…"_s), false);
    auto vivo = _vivo;
    assincrono::soltar(
        [](PainelEventosMcp* eu, std::shared_ptr<bool> vivo, std::function<QCoro::Task<>()> acao,
           QLabel* rotulo, bool relatorios) -> QCoro::Task<> {
            QString erro;
            try {
                co_await acao();
            } catch (const std::exception& e) {
                erro = mensagemDe(e);
                if (erro.isEmpty()) erro = u"Não consegui atualizar o relatório. Tente novamente."_s;
            }
            if (!*vivo) co_return;
            --eu->_ocupado;
            if (relatorios)
                eu->carregarRelatorios();
            else
                eu->carregar();
            // The failure stays in view over the reload's own text.
            if (!erro.isEmpty()) eu->_mostrar(rotulo, idioma::t(erro), true);
        }(this, vivo, std::move(acao), rotulo, recarregarRelatorios),
        u"[mcp-eventos] "_s);
}

void PainelEventosMcp::alternarNotificacoes(bool ligar) {
    if (!_dados) return;
    const ServidorMcp servidor = _servidor;
    ServicosDeEventosMcp s = _s;
    if (ligar) {
        QStringList ids;
        for (const TipoDeEventoMcp& t : _dados->tipos)
            ids << t.id;
        // With every type switched off, they are all switched on first, so that the
        // subscription has something to deliver; a subscription that then fails gives the
        // types back as they were, so the panel never reads "on" for types nothing sends.
        std::optional<PreferenciasDeEventos> antes;
        if (_dados->tiposAtivos().isEmpty() && !ids.isEmpty()) antes = _dados->prefs();
        _agir(
            [s, servidor, ids, antes]() -> QCoro::Task<> {
                if (!antes) {
                    co_await s.ligar(servidor, ids);
                    co_return;
                }
                PreferenciasDeEventos todos = *antes;
                todos.tiposDesligados.clear();
                co_await s.salvarPreferencias(servidor.slug(), todos);
                std::exception_ptr falha;
                try {
                    co_await s.ligar(servidor, ids);
                } catch (...) {
                    falha = std::current_exception();
                }
                if (!falha) co_return;
                try {
                    co_await s.salvarPreferencias(servidor.slug(), *antes);
                } catch (...) {
                }
                std::rethrow_exception(falha);
            },
            _estado, false);
        return;
    }
    QList<AssinaturaDeEventos> ativas;
    for (const AssinaturaDeEventos& a : _dados->assinaturas)
        if (a.estado == u"ativa") ativas << a;
    _agir(
        [s, servidor, ativas]() -> QCoro::Task<> {
            for (const AssinaturaDeEventos& a : ativas)
                co_await s.desligar(servidor, a);
        },
        _estado, false);
}

void PainelEventosMcp::salvar() {
    if (!_dados) return;
    const PreferenciasDeEventos p = _preferenciasDaTela();
    ServicosDeEventosMcp s = _s;
    const QString slug = _servidor.slug();
    _agir([s, slug, p]() -> QCoro::Task<> { co_await s.salvarPreferencias(slug, p); }, _estado, false);
}

void PainelEventosMcp::silenciarPor(int minutos) {
    if (!_dados) return;
    if (minutos > 0)
        _silenciadoAte = relogio::agora().addSecs(qint64(minutos) * 60);
    else
        _silenciadoAte.reset();
    salvar();
}

void PainelEventosMcp::carregarRelatorios() {
    ++_ocupado;
    _mostrar(_estadoRelatorios, idioma::t(u"Carregando…"_s), false);
    auto vivo = _vivo;
    assincrono::soltar(
        [](PainelEventosMcp* eu, std::shared_ptr<bool> vivo, ServicosDeEventosMcp s,
           QString slug) -> QCoro::Task<> {
            std::optional<QList<RelatorioProgramado>> lista;
            QString erro;
            try {
                const auto captura = s.capturar ? s.capturar() : ContextoDaContaApi::Captura{};
                QList<RelatorioProgramado> todos = co_await s.listarRelatorios();
                if (s.atual && !s.atual(captura)) ContextoDaContaApi::falharContaMudou();
                lista.emplace();
                for (const RelatorioProgramado& r : todos)
                    if (r.conexaoSlug == slug) lista->append(r);
            } catch (const std::exception& e) {
                erro = mensagemDe(e);
            }
            if (!*vivo) co_return;
            --eu->_ocupado;
            if (lista) {
                eu->_relatorios = *lista;
                eu->_mostrar(eu->_estadoRelatorios,
                             lista->isEmpty() ? idioma::t(u"Nenhum relatório programado nesta conexão."_s)
                                              : QString(),
                             false);
            } else {
                eu->_relatorios.clear();
                eu->_mostrar(eu->_estadoRelatorios,
                             idioma::t(u"Não consegui carregar os relatórios."_s) + u"\n"_s + idioma::t(erro),
                             true);
            }
            eu->_montarRelatorios();
        }(this, vivo, _s, _servidor.slug()),
        u"[mcp-eventos] "_s);
}

void PainelEventosMcp::_montarRelatorios() {
    componentes::esvaziar(_listaRelatorios);
    const tema::Tema& t = tema::atual();
    for (const RelatorioProgramado& r : _relatorios) {
        auto* c = new QFrame;
        c->setObjectName(u"relatorio-"_s + r.id);
        c->setProperty("papel", u"cartao"_s);
        auto* coluna = new QVBoxLayout(c);
        coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        coluna->setSpacing(tema::espaco::xxs);
        auto* topo = new QHBoxLayout;
        QLabel* nome =
            componentes::textoSimples(r.nome, tema::Papel::tituloDeLista, t.cores().naSuperficie, true);
        nome->setWordWrap(true);
        topo->addWidget(nome, 1);
        if (r.pausado) {
            QLabel* pausado =
                componentes::textoSimples(idioma::t(u"Pausado"_s), tema::Papel::pilula, t.cores().erro, true);
            pausado->setObjectName(u"pausado"_s);
            topo->addWidget(pausado, 0, Qt::AlignTop);
        }
        coluna->addLayout(topo);
        coluna->addWidget(secundario(r.agenda.descrever(Idioma::codigo()) + u" · "_s + r.fuso));
        QLabel* pedido = secundario(r.pedido);
        pedido->setObjectName(u"pedido"_s);
        coluna->addWidget(pedido);
        if (r.motivo && !r.motivo->trimmed().isEmpty()) {
            QLabel* motivo =
                componentes::textoSimples(*r.motivo, tema::Papel::subtituloDeLista, t.cores().erro);
            motivo->setObjectName(u"motivo"_s);
            motivo->setWordWrap(true);
            coluna->addWidget(motivo);
        }
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        auto* pausa = componentes::botao(r.pausado ? idioma::t(u"Retomar"_s) : idioma::t(u"Pausar"_s));
        pausa->setObjectName(u"pausar"_s);
        auto* editar = componentes::botao(idioma::t(u"Editar"_s));
        editar->setObjectName(u"editar"_s);
        auto* remover = componentes::botao(idioma::t(u"Remover"_s), "perigo");
        remover->setObjectName(u"remover"_s);
        botoes->addWidget(pausa);
        botoes->addWidget(editar);
        botoes->addWidget(remover);
        coluna->addLayout(botoes);
        connect(pausa, &QPushButton::clicked, this, [this, r] { alternarPausa(r); });
        connect(editar, &QPushButton::clicked, this, [this, r] { editarRelatorio(r); });
        connect(remover, &QPushButton::clicked, this, [this, r] { removerRelatorio(r); });
        _listaRelatorios->addWidget(c);
    }
}

void PainelEventosMcp::novoRelatorio() {
    FormularioDeRelatorio f(nullptr, _s.fuso ? _s.fuso() : u"UTC"_s, this);
    if (f.exec() != QDialog::Accepted) return;
    const auto agenda = f.agenda();
    if (!agenda) return;
    ServicosDeEventosMcp s = _s;
    const ServidorMcp servidor = _servidor;
    const QString fuso = f.fuso(), nome = f.nome(), pedido = f.pedido();
    const AgendaDeRelatorio a = *agenda;
    _agir(
        [s, servidor, fuso, nome, pedido, a]() -> QCoro::Task<> {
            co_await s.criarRelatorio(a, fuso, servidor.url, nome, pedido, servidor.slug());
        },
        _estadoRelatorios, true);
}

void PainelEventosMcp::editarRelatorio(const RelatorioProgramado& r) {
    FormularioDeRelatorio f(&r, r.fuso, this);
    if (f.exec() != QDialog::Accepted) return;
    const auto agenda = f.agenda();
    if (!agenda) return;
    ServicosDeEventosMcp s = _s;
    const QString id = r.id, fuso = f.fuso(), nome = f.nome(), pedido = f.pedido();
    const AgendaDeRelatorio a = *agenda;
    _agir([s, id, a, fuso, nome,
           pedido]() -> QCoro::Task<> { co_await s.editarRelatorio(id, a, fuso, nome, pedido); },
          _estadoRelatorios, true);
}

void PainelEventosMcp::alternarPausa(const RelatorioProgramado& r) {
    ServicosDeEventosMcp s = _s;
    const QString id = r.id;
    if (r.pausado)
        _agir([s, id]() -> QCoro::Task<> { co_await s.retomarRelatorio(id); }, _estadoRelatorios, true);
    else
        _agir([s, id]() -> QCoro::Task<> { co_await s.pausarRelatorio(id); }, _estadoRelatorios, true);
}

void PainelEventosMcp::removerRelatorio(const RelatorioProgramado& r) {
    QDialog pergunta(this);
    pergunta.setObjectName(u"confirmar-remocao"_s);
    const auto botoes = componentes::montarConfirmacao(
        &pergunta, idioma::t(u"Remover relatório?"_s),
        idioma::t(u"«{nome}» deixa de ser enviado. Isso não pode ser desfeito."_s)
            .replace(u"{nome}"_s, r.nome),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Remover"_s), "perigo");
    Q_UNUSED(botoes);
    if (pergunta.exec() != QDialog::Accepted) return;
    ServicosDeEventosMcp s = _s;
    const QString id = r.id;
    _agir([s, id]() -> QCoro::Task<> { co_await s.removerRelatorio(id); }, _estadoRelatorios, true);
}

// ---- the report form ------------------------------------------------------------------------

FormularioDeRelatorio::FormularioDeRelatorio(const RelatorioProgramado* existente, QString fusoPadrao,
                                             QWidget* pai)
    : QDialog(pai) {
    setObjectName(u"formulario-relatorio"_s);
    setModal(true);
    setWindowTitle(existente ? idioma::t(u"Editar relatório"_s) : idioma::t(u"Novo relatório"_s));
    setMinimumWidth(440);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(windowTitle(), "tituloDeLista"));

    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s), "secundario"));
    campoNome = new QLineEdit(existente ? existente->nome : QString());
    campoNome->setObjectName(u"nome"_s);
    campoNome->setPlaceholderText(idioma::t(u"Resumo de vendas"_s));
    coluna->addWidget(campoNome);

    coluna->addWidget(componentes::rotulo(idioma::t(u"O que pedir"_s), "secundario"));
    campoPedido = new QPlainTextEdit(existente ? existente->pedido : QString());
    campoPedido->setObjectName(u"pedido"_s);
    campoPedido->setPlaceholderText(idioma::t(u"o resumo das vendas de ontem"_s));
    campoPedido->setFixedHeight(80);
    coluna->addWidget(campoPedido);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Quando"_s), "secundario"));
    campoAgenda = new QLineEdit(existente ? agendaEmPalavras(existente->agenda) : QString());
    campoAgenda->setObjectName(u"agenda"_s);
    campoAgenda->setPlaceholderText(
        idioma::t(u"todo dia às 9h, toda segunda às 8h30, dia 5 de cada mês às 10h"_s));
    coluna->addWidget(campoAgenda);
    _leitura = componentes::rotuloDeTexto();
    _leitura->setObjectName(u"leitura"_s);
    _leitura->setWordWrap(true);
    coluna->addWidget(_leitura);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Fuso horário"_s), "secundario"));
    campoFuso = new QLineEdit(existente ? existente->fuso : fusoPadrao);
    campoFuso->setObjectName(u"fuso"_s);
    coluna->addWidget(campoFuso);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"salvar"_s);
    botoes->addWidget(cancelar);
    botoes->addWidget(_salvar);
    coluna->addSpacing(tema::espaco::p);
    coluna->addLayout(botoes);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_salvar, &QPushButton::clicked, this, &QDialog::accept);
    // The fields stand out from the dialog's own background.
    setStyleSheet(u"QLineEdit, QPlainTextEdit { border: 1px solid %1; }"_s.arg(
        tema::css(tema::atual().cores().contornoVariante)));
    connect(campoNome, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    connect(campoPedido, &QPlainTextEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    connect(campoAgenda, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    connect(campoFuso, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    _atualizar();
}

QString FormularioDeRelatorio::nome() const {
    return campoNome->text().trimmed();
}
QString FormularioDeRelatorio::pedido() const {
    return campoPedido->toPlainText().trimmed();
}
QString FormularioDeRelatorio::fuso() const {
    return campoFuso->text().trimmed();
}
std::optional<AgendaDeRelatorio> FormularioDeRelatorio::agenda() const {
    return mcp_eventos::interpretarAgenda(campoAgenda->text());
}

QString FormularioDeRelatorio::problema() const {
    if (nome().isEmpty()) return idioma::t(u"Dê um nome ao relatório."_s);
    if (pedido().isEmpty()) return idioma::t(u"Escreva o que o relatório deve pedir."_s);
    if (!agenda()) return idioma::t(u"Não entendi o horário. Escreva, por exemplo, «todo dia às 9h»."_s);
    if (fuso().isEmpty()) return idioma::t(u"Informe o fuso horário."_s);
    return {};
}

void FormularioDeRelatorio::_atualizar() {
    const tema::Tema& t = tema::atual();
    const auto a = agenda();
    const bool vazio = campoAgenda->text().trimmed().isEmpty();
    _leitura->setText(a ? a->descrever(Idioma::codigo())
                      : vazio
                          ? QString()
                          : idioma::t(u"Não entendi o horário. Escreva, por exemplo, «todo dia às 9h»."_s));
    _leitura->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                              a ? t.cores().primaria : t.cores().erro));
    _salvar->setEnabled(problema().isEmpty());
}

void FormularioDeRelatorio::accept() {
    if (!problema().isEmpty()) return;
    QDialog::accept();
}

// ---- the card -------------------------------------------------------------------------------

CartaoEventosDoMcp::CartaoEventosDoMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos, Abrir abrir,
                                       QWidget* pai)
    : QFrame(pai), _servidor(std::move(servidor)), _s(std::move(servicos)), _abrir(std::move(abrir)) {
    setObjectName(u"mcp-eventos-cartao"_s);
    setCursor(Qt::PointingHandCursor);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    _imagem = new QLabel;
    _imagem->setFixedSize(22, 22);
    linha->addWidget(_imagem, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(idioma::t(u"Notificações e relatórios"_s), "tituloDeLista"));
    _estado = componentes::rotuloDeTexto();
    _estado->setObjectName(u"mcp-eventos-cartao-estado"_s);
    textos->addWidget(_estado);
    _silencio = componentes::rotuloDeTexto();
    _silencio->setObjectName(u"silencio"_s);
    textos->addWidget(_silencio);
    linha->addLayout(textos, 1);
    auto* configurar = componentes::botao(idioma::t(u"Configurar"_s));
    configurar->setObjectName(u"mcp-eventos-abrir"_s);
    connect(configurar, &QPushButton::clicked, this, &CartaoEventosDoMcp::abrir);
    linha->addWidget(configurar, 0, Qt::AlignVCenter);
    _pintar();
    carregar();
}

CartaoEventosDoMcp::~CartaoEventosDoMcp() {
    *_vivo = false;
}

void CartaoEventosDoMcp::carregar() {
    const int meu = ++_contador;
    auto vivo = _vivo;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    assincrono::soltar(
        [](CartaoEventosDoMcp* eu, std::shared_ptr<bool> vivo, int meu, ServicosDeEventosMcp s,
           ServidorMcp servidor, ContextoDaContaApi::Captura captura) -> QCoro::Task<> {
            std::optional<DadosEventosMcp> dados;
            try {
                dados = co_await mcp_eventos_painel::carregarEventosDoMcp(s, servidor, captura);
            } catch (...) {
            }
            if (!*vivo || meu != eu->_contador) co_return;
            eu->_dados = std::move(dados);
            eu->_falhou = !eu->_dados.has_value();
            eu->_pintar();
        }(this, vivo, meu, _s, _servidor, captura),
        u"[mcp-eventos] "_s);
}

void CartaoEventosDoMcp::abrir() {
    // The panel runs its own loop: the page may rebuild its list meanwhile and take this card
    // away, so nothing of it is touched after the panel unless it is still here.
    const std::shared_ptr<bool> vivo = _vivo;
    const Abrir abrir = _abrir;
    const ServidorMcp servidor = _servidor;
    const ServicosDeEventosMcp servicos = _s;
    if (abrir) abrir(this, servidor, servicos);
    if (*vivo) carregar();
}

void CartaoEventosDoMcp::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) abrir();
    QFrame::mouseReleaseEvent(evento);
}

QString CartaoEventosDoMcp::textoDoEstado() const {
    return _textoDoEstado;
}

QString CartaoEventosDoMcp::textoMostrado() const {
    return _estado->text();
}

void CartaoEventosDoMcp::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    _cortar();
}

void CartaoEventosDoMcp::_cortar() {
    // The failure text in full; any other at most two lines, the second cut with an ellipsis.
    _estado->setWordWrap(true);
    if (_emFalha) {
        _estado->setText(_textoDoEstado);
        return;
    }
    const QFontMetrics fm(_estado->font());
    const int largura = _estado->width() > 40 ? _estado->width() : 400;
    if (fm.horizontalAdvance(_textoDoEstado) <= largura) {
        _estado->setText(_textoDoEstado);
        return;
    }
    // The first line takes whole words while they fit; the rest is the second line.
    const QStringList palavras = _textoDoEstado.split(u' ');
    QString primeira;
    qsizetype i = 0;
    for (; i < palavras.size(); ++i) {
        const QString tentativa = primeira.isEmpty() ? palavras[i] : primeira + u' ' + palavras[i];
        if (fm.horizontalAdvance(tentativa) > largura && !primeira.isEmpty()) break;
        primeira = tentativa;
    }
    const QString resto = palavras.mid(i).join(u' ');
    _estado->setText(resto.isEmpty() ? primeira
                                     : primeira + u'\n' + fm.elidedText(resto, Qt::ElideRight, largura));
}
QString CartaoEventosDoMcp::textoDoSilencio() const {
    return _silencio->isHidden() ? QString() : _silencio->text();
}

void CartaoEventosDoMcp::_pintar() {
    const tema::Tema& t = tema::atual();
    const QDateTime agora = relogio::agora();
    const bool ligado = _dados && _dados->ligado();
    const bool mudo = ligado && mcp_eventos_painel::silenciadoAgora(_dados->prefs(), agora);
    QColor cor = t.cores().naSuperficieVariante;
    if (_falhou && !_dados) {
        _icone = u"nuvemSync"_s;
        cor = t.cores().erro;
    } else if (ligado) {
        _icone = mudo ? u"sinoPausado"_s : u"sinoAtivo"_s;
        cor = t.cores().primaria;
    } else {
        _icone = u"sinoRiscado"_s;
    }
    _imagem->setPixmap(recursos::iconeDaInterface(_icone, cor).pixmap(22, 22));
    QString estado;
    bool emFalha = false;
    if (_dados) {
        estado = mcp_eventos_painel::resumoEventosMcp(*_dados);
    } else if (_falhou) {
        estado = idioma::t(u"Não consegui ler o estado agora."_s);
        emFalha = true;
    } else {
        estado = idioma::t(u"Carregando…"_s);
    }
    _textoDoEstado = estado;
    _emFalha = emFalha;
    _cortar();
    _estado->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                             emFalha  ? t.cores().erro
                                                             : ligado ? t.cores().primaria
                                                                      : t.cores().naSuperficieVariante,
                                                             ligado));
    if (mudo) {
        _silencio->setText(mcp_eventos_painel::textoSilenciadoAte(*_dados->prefs().silenciadoAte, agora));
        _silencio->setStyleSheet(componentes::estiloDeTextoSimples(
            tema::tamanhoDe(tema::Papel::subtituloDeLista), t.cores().naSuperficieVariante));
        _silencio->show();
    } else {
        _silencio->hide();
    }
    const QColor fundo =
        ligado ? componentes::comAlfa(t.cores().primaria, 0.10) : t.cores().containerMaisBaixo;
    const QColor borda = ligado ? componentes::comAlfa(t.cores().primaria, 0.45) : t.cores().cartaoBorda;
    setStyleSheet(
        u"QFrame#mcp-eventos-cartao { background: %1; border: 1px solid %2; border-radius: %3px; }"_s
            .arg(tema::css(fundo), tema::css(borda))
            .arg(tema::raio::cartao));
}
