#include "ui/mcp/mcp_page.h"

#include "core/base/assincrono.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/portas/conta_de_sync.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/secao_de_estado.h"
#include "ui/base/tema.h"
#include "ui/mcp/dialogo_instalacao_mcp.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

void esvaziar(QVBoxLayout* lista) {
    while (QLayoutItem* item = lista->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
}

QFrame* cartao(const QString& objeto, const QString& titulo, const QStringList& linhas) {
    auto* c = new QFrame;
    c->setObjectName(objeto);
    c->setProperty("papel", u"cartao"_s);
    auto* linha = new QHBoxLayout(c);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* nome = componentes::rotuloDeTexto(titulo);
    nome->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    nome->setWordWrap(true);
    textos->addWidget(nome);
    for (const QString& l : linhas) {
        if (l.isEmpty()) continue;
        QLabel* r = componentes::rotuloDeTexto(l);
        r->setProperty("papel", u"secundario"_s);
        r->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                           tema::atual().cores().naSuperficieVariante));
        r->setWordWrap(true);
        textos->addWidget(r);
    }
    linha->addLayout(textos, 1);
    return c;
}

bool naoRevisado(const ItemDaLojaMcp& item) {
    return item.estado() == QStringView(mcp_loja::kNaoRevisado);
}

// Why an offered item cannot be added here; empty when it can.
QString impedimento(const ItemDaLojaMcp& item) {
    if (item.estado() != u"disponivel" && !naoRevisado(item)) return idioma::t(u"Em implementação"_s);
    if (item.usaConta()) return idioma::t(u"Conecta pela sua conta Lumora."_s);
    if (item.local() && !item.compativelCom(mcp_loja::plataformaDesteAparelho()))
        return idioma::t(u"Não roda neste sistema."_s);
    if (!item.local() && item.url.trimmed().isEmpty()) return idioma::t(u"Em implementação"_s);
    return {};
}

} // namespace

McpPage::McpPage(Servicos servicos, QWidget* pai) : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"mcp-page"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem);
    coluna->addWidget(componentes::rotulo(u"MCP"_s, "tituloDePagina"));
    coluna->addSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Servidores configurados"_s), "tituloDeLista"));
    _servidores = new QVBoxLayout;
    _servidores->setSpacing(tema::espaco::p);
    coluna->addLayout(_servidores);
    if (_s.pedirServidorProprio) {
        // A server of one's own, beside those of the store.
        auto* proprio = componentes::botao(idioma::t(u"Adicionar servidor"_s));
        proprio->setObjectName(u"adicionar-proprio"_s);
        proprio->setToolTip(idioma::t(u"Um comando deste computador ou um endereço HTTPS"_s));
        connect(proprio, &QPushButton::clicked, this, &McpPage::adicionarServidorProprio);
        coluna->addSpacing(tema::espaco::p);
        coluna->addWidget(proprio, 0, Qt::AlignLeft);
    }
    coluna->addSpacing(tema::espaco::g);
    coluna->addWidget(componentes::divisor());
    coluna->addSpacing(tema::espaco::p);

    auto* atualizar = componentes::botao(idioma::t(u"Carregar loja"_s));
    atualizar->setObjectName(u"carregar-loja"_s);
    coluna->addLayout(componentes::cabecaDeSecao(
        idioma::t(u"Loja MCP"_s),
        idioma::t(u"Servidores revisados que você adiciona com um toque. Pacotes locais são instalados numa pasta "
                  u"privada e conferidos antes de rodar."_s),
        atualizar));
    const secao_de_estado::Secao loja = secao_de_estado::montar(coluna, u"estado"_s, u"lista-da-loja"_s, 0);
    _estado = loja.estado;
    _loja = loja.lista;
    coluna->addStretch(1);
    connect(atualizar, &QPushButton::clicked, this, &McpPage::carregarLoja);
    _montarServidores();
}

bool McpPage::confirmarComandoNaoRevisado(QWidget* pai, const ItemDaLojaMcp& item, const QString& comando) {
    // The command comes from the catalogue: shown as plain text, exactly as it would run.
    QMessageBox caixa(
        QMessageBox::Warning, idioma::t(u"Servidor não revisado"_s),
        idioma::t(u"Ao adicionar {nome}, este comando roda neste computador agora e a cada início "
                  u"do Lumora. Ninguém o revisou:"_s)
                .replace(u"{nome}"_s, item.nome.isEmpty() ? item.slug : item.nome) +
            u"\n\n"_s + comando,
        QMessageBox::NoButton, pai);
    caixa.setObjectName(u"confirmar-comando"_s);
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* sim = caixa.addButton(idioma::t(u"Adicionar e rodar"_s), QMessageBox::AcceptRole);
    sim->setObjectName(u"adicionar-e-rodar"_s);
    QPushButton* nao = caixa.addButton(idioma::t(u"Cancelar"_s), QMessageBox::RejectRole);
    nao->setObjectName(u"cancelar"_s);
    caixa.setDefaultButton(nao);
    caixa.exec();
    return caixa.clickedButton() == sim;
}

McpPage::Servicos McpPage::servicosDoSistema() {
    Servicos s;
    s.servidores = [] { return Mcp::instance().externos(); };
    s.baseDaLoja = [] {
        const app_state::ContaDeSync* conta = app_state::contaDeSync();
        const auto perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
        return perfil && !perfil->baseUrl.isEmpty() ? perfil->baseUrl : presets::baseUrlDaCasa();
    };
    s.buscarLoja = [](QString base) { return mcp_loja::buscarLojaMcpDetalhado(std::move(base)); };
    s.adicionar = [](ServidorMcp servidor) { return Mcp::instance().adicionar(std::move(servidor), true); };
    s.instalar = &DialogoInstalacaoMcp::pedir;
    s.confirmarComando = &McpPage::confirmarComandoNaoRevisado;
    s.ferramentasDe = [](const ServidorMcp& x) { return Mcp::instance().nomesDasFerramentasDe(x); };
    s.eventos = ServicosDeEventosMcp::doSistema(&Mcp::instance(), &EquipeEstado::instance());
    s.abrirEventos = &mcp_eventos_painel::abrirEventosDoMcp;
    s.alternar = [](ServidorMcp x, bool ligado) { return Mcp::instance().alternar(std::move(x), ligado); };
    s.renomear = [](ServidorMcp x, QString nome) {
        return Mcp::instance().renomear(std::move(x), std::move(nome));
    };
    s.remover = [](ServidorMcp x) { return Mcp::instance().remover(std::move(x)); };
    s.pedirServidorProprio = &FormularioServidorProprio::pedir;
    s.pedirNome = [](QWidget* pai, QString atual) {
        dialogos_da_gaveta::PedidoDeTexto pedido;
        pedido.titulo = idioma::t(u"Renomear servidor"_s);
        pedido.inicial = std::move(atual);
        pedido.rotuloOk = idioma::t(u"Salvar"_s);
        return dialogos_da_gaveta::pedirTexto(pai, std::move(pedido));
    };
    return s;
}

McpPage* McpPage::doSistema() {
    auto* pagina = new McpPage(servicosDoSistema());
    QObject::connect(&EstadosMcp::instance(), &EstadosMcp::mudou, pagina, &McpPage::atualizarServidores);
    pagina->carregarLoja();
    return pagina;
}

namespace {

bool comEventos(const McpPage::Servicos& s, const ServidorMcp& servidor) {
    return s.eventos && s.ferramentasDe && mcp_eventos::mcpCompativelComEventos(s.ferramentasDe(servidor));
}

// What the server list shows, to rebuild it only when that changed.
QString assinaturaDe(const McpPage::Servicos& s, const QList<ServidorMcp>& lista) {
    QStringList partes;
    for (const ServidorMcp& x : lista)
        partes << x.slug() + u'|' + x.nome + u'|' + x.url + u'|' + (x.ligado ? u'1' : u'0') +
                      (comEventos(s, x) ? u'e' : u'-') +
                      QString::number(s.ferramentasDe ? s.ferramentasDe(x).size() : 0);
    return partes.join(u'\n');
}

} // namespace

void McpPage::atualizarServidores() {
    const QList<ServidorMcp> lista = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    if (assinaturaDe(_s, lista) != _assinaturaDosServidores) _montarServidores();
}

void McpPage::_montarServidores() {
    esvaziar(_servidores);
    const QList<ServidorMcp> lista = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    _assinaturaDosServidores = assinaturaDe(_s, lista);
    if (lista.isEmpty()) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhum servidor MCP configurado."_s), "secundario");
        vazio->setObjectName(u"servidores-vazio"_s);
        _servidores->addWidget(vazio);
        return;
    }
    for (const ServidorMcp& s : lista) {
        // A connected server says how many tools it gives.
        QString estado = s.ligado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s);
        if (const qsizetype n = s.ligado && _s.ferramentasDe ? _s.ferramentasDe(s).size() : 0; n > 0)
            estado += u" · "_s + QString::number(n) + u' ' +
                      (n == 1 ? idioma::t(u"ferramenta"_s) : idioma::t(u"ferramentas"_s));
        QFrame* c = cartao(u"servidor-"_s + s.slug(), s.nome,
                           {s.local() ? idioma::t(u"Processo neste computador"_s) : s.url, estado});
        auto* controles = static_cast<QHBoxLayout*>(c->layout());
        if (_s.alternar && !s.referenciaLocal) {
            auto* chave = new Interruptor;
            chave->setObjectName(u"ligado"_s);
            chave->setCheckable(true);
            chave->setChecked(s.ligado);
            chave->setAccessibleName(idioma::t(u"Ligado"_s));
            controles->addWidget(chave, 0, Qt::AlignVCenter);
            connect(chave, &QAbstractButton::toggled, this,
                    [this, s](bool ligado) { alternarServidor(s, ligado); });
        }
        if (_s.renomear && _s.pedirNome) {
            auto* renomear = componentes::botao(idioma::t(u"Renomear"_s));
            renomear->setObjectName(u"renomear"_s);
            controles->addWidget(renomear, 0, Qt::AlignVCenter);
            connect(renomear, &QPushButton::clicked, this, [this, s] { renomearServidor(s); });
        }
        if (_s.remover) {
            auto* remover = componentes::botao(idioma::t(u"Remover"_s));
            remover->setObjectName(u"remover"_s);
            controles->addWidget(remover, 0, Qt::AlignVCenter);
            connect(remover, &QPushButton::clicked, this, [this, s] { removerServidor(s); });
        }
        if (!comEventos(_s, s)) {
            _servidores->addWidget(c);
            continue;
        }
        // An events-capable server: its notifications and scheduled reports, under its row.
        auto* envolto = new QWidget;
        envolto->setObjectName(u"servidor-com-eventos-"_s + s.slug());
        auto* coluna = new QVBoxLayout(envolto);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(tema::espaco::xs);
        coluna->addWidget(c);
        // Set in under its server's row, so it reads as that server's.
        auto* recuo = new QHBoxLayout;
        recuo->setContentsMargins(tema::espaco::gg, 0, 0, 0);
        recuo->addWidget(new CartaoEventosDoMcp(s, *_s.eventos, _s.abrirEventos));
        coluna->addLayout(recuo);
        _servidores->addWidget(envolto);
    }
}

void McpPage::_mostrar(const QString& texto, bool erro) {
    _ultimoEstado = texto;
    _estado->mostrar(texto, erro);
}

void McpPage::carregarLoja() {
    if (_carregando || !_s.buscarLoja) return;
    _carregando = true;
    _mostrar(idioma::t(u"Carregando…"_s), false);
    QPointer<McpPage> eu(this);
    auto busca = _s.buscarLoja;
    const QString base = _s.baseDaLoja ? _s.baseDaLoja() : QString();
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<ResultadoLojaMcp>(QString)> busca,
           QString base) -> QCoro::Task<> {
            auto tarefa = busca(base);
            const ResultadoLojaMcp r = co_await std::move(tarefa);
            if (!eu) co_return;
            eu->_carregando = false;
            eu->_montarLoja(r);
        }(eu, busca, base),
        u"[mcp] "_s);
}

void McpPage::_montarLoja(const ResultadoLojaMcp& r) {
    esvaziar(_loja);
    if (r.erro) {
        _mostrar(idioma::t(*r.erro), true);
        return;
    }
    _mostrar(r.itens.isEmpty() ? idioma::t(u"A loja não tem servidores agora."_s) : QString(), false);
    for (const ItemDaLojaMcp& item : r.itens) {
        QStringList linhas = {item.descricao, item.categoria};
        // What would run here, before anyone taps: the store did not review it.
        if (naoRevisado(item))
            linhas << idioma::t(u"Não revisado — roda o comando: {comando}"_s)
                          .replace(u"{comando}"_s, item.comando);
        const QString motivo = impedimento(item);
        if (!motivo.isEmpty()) linhas << motivo;
        QFrame* c = cartao(u"loja-"_s + item.slug, item.nome.isEmpty() ? item.slug : item.nome, linhas);
        auto* linha = static_cast<QHBoxLayout*>(c->layout());
        auto* adicionar = componentes::botao(idioma::t(u"Adicionar"_s));
        adicionar->setObjectName(u"adicionar"_s);
        adicionar->setEnabled(motivo.isEmpty());
        linha->addWidget(adicionar, 0, Qt::AlignVCenter);
        _loja->addWidget(c);
        connect(adicionar, &QPushButton::clicked, this, [this, item] { adicionarDaLoja(item); });
    }
}

void McpPage::adicionarDaLoja(const ItemDaLojaMcp& item) {
    if (!impedimento(item).isEmpty()) return;
    ServidorMcp s;
    s.nome = item.nome.isEmpty() ? item.slug : item.nome;
    s.slugGravado = item.slug.trimmed();
    s.exclusivo = item.exclusivo;
    s.permiteProjetoLocal = item.permiteProjetoLocal;
    s.permiteProjetoRemoto = item.permiteProjetoRemoto;
    if (item.local()) {
        std::optional<QString> comando;
        if (naoRevisado(item)) {
            // The exact command, read and accepted by the person, or nothing runs.
            if (!_s.confirmarComando || !_s.confirmarComando(this, item, item.comando)) return;
            comando = item.comando;
        } else if (item.instalacaoNpmGerenciada()) {
            comando = _s.instalar ? _s.instalar(this, item, item.comando) : std::nullopt;
        }
        if (!comando) return;
        s.comando = *comando;
        s.tipoExecucao = u"processo_local"_s;
    } else {
        s.url = item.url.trimmed();
    }
    _adicionarEConectar(std::move(s));
}

void McpPage::adicionarServidorProprio() {
    if (!_s.pedirServidorProprio) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, McpPage::Servicos s) -> QCoro::Task<> {
            auto pedindo = s.pedirServidorProprio(eu, s.servidores ? s.servidores() : QList<ServidorMcp>{});
            const std::optional<PedidoDeServidorProprio> pedido = co_await std::move(pedindo);
            if (eu && pedido) eu->adicionarPedido(*pedido);
        }(eu, _s),
        u"[mcp] "_s);
}

void McpPage::adicionarPedido(const PedidoDeServidorProprio& pedido) {
    const QList<ServidorMcp> configurados = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    if (const std::optional<QString> recusa = mcp_page::recusaDoServidorProprio(pedido, configurados)) {
        _mostrar(*recusa, true);
        return;
    }
    ServidorMcp s;
    s.nome = mcp_page::nomeDoServidorProprio(pedido);
    s.permiteProjetoLocal = true;
    s.permiteProjetoRemoto = true;
    const QString comando = pedido.comando.trimmed();
    if (!comando.isEmpty()) {
        // The person's own command runs here: shown whole, as it will run, and confirmed first.
        ItemDaLojaMcp item;
        item.nome = s.nome;
        if (!_s.confirmarComando || !_s.confirmarComando(this, item, comando)) return;
        s.comando = comando;
        s.tipoExecucao = u"processo_local"_s;
    } else {
        s.url = pedido.endereco.trimmed();
    }
    _adicionarEConectar(std::move(s));
}

void McpPage::_adicionarEConectar(ServidorMcp s) {
    _mostrar(idioma::t(u"Conectando…"_s), false);
    QPointer<McpPage> eu(this);
    auto adicionar = _s.adicionar;
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<std::optional<QString>>(ServidorMcp)> adicionar,
           ServidorMcp s) -> QCoro::Task<> {
            auto tarefa = adicionar(s);
            const std::optional<QString> erro = co_await std::move(tarefa);
            if (!eu) co_return;
            if (erro)
                eu->_mostrar(*erro, true);
            else
                eu->_mostrar(idioma::t(u"Servidor adicionado: {nome}"_s).replace(u"{nome}"_s, s.nome), false);
            eu->_montarServidores();
        }(eu, adicionar, s),
        u"[mcp] "_s);
}

void McpPage::alternarServidor(const ServidorMcp& servidor, bool ligado) {
    if (!_s.alternar) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<>(ServidorMcp, bool)> alternar, ServidorMcp s,
           bool ligado) -> QCoro::Task<> {
            auto tarefa = alternar(std::move(s), ligado);
            co_await std::move(tarefa);
            if (eu) eu->_montarServidores();
        }(eu, _s.alternar, servidor, ligado),
        u"[mcp] "_s);
}

void McpPage::renomearServidor(const ServidorMcp& servidor) {
    if (!_s.renomear || !_s.pedirNome) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, McpPage::Servicos s, ServidorMcp servidor) -> QCoro::Task<> {
            auto pedindo = s.pedirNome(eu, servidor.nome);
            const std::optional<QString> nome = co_await std::move(pedindo);
            if (!eu || !nome || nome->trimmed().isEmpty()) co_return;
            auto tarefa = s.renomear(std::move(servidor), *nome);
            co_await std::move(tarefa);
            if (eu) eu->_montarServidores();
        }(eu, _s, servidor),
        u"[mcp] "_s);
}

void McpPage::removerServidor(const ServidorMcp& servidor) {
    if (!_s.remover) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<>(ServidorMcp)> remover,
           ServidorMcp s) -> QCoro::Task<> {
            const QString nome = s.nome;
            std::exception_ptr falha;
            try {
                auto tarefa = remover(std::move(s));
                co_await std::move(tarefa);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!eu) co_return;
            if (falha)
                eu->_mostrar(idioma::t(u"Não consegui apagar a credencial deste servidor do cofre seguro."_s),
                             true);
            else
                eu->_mostrar(idioma::t(u"Servidor removido: {nome}"_s).replace(u"{nome}"_s, nome), false);
            eu->_montarServidores();
        }(eu, _s.remover, servidor),
        u"[mcp] "_s);
}

namespace mcp_page {

namespace {

// The program of a command line: its first word, without quotes, by its file name.
QString programaDe(const QString& comando) {
    QString primeira = comando.trimmed().section(QRegularExpression(u"\\s+"_s), 0, 0);
    if (primeira.size() >= 2 && (primeira.front() == u'\'' || primeira.front() == u'"'))
        primeira = primeira.mid(1, primeira.size() - 2);
    return QFileInfo(primeira).fileName();
}

} // namespace

QString nomeDoServidorProprio(const PedidoDeServidorProprio& pedido) {
    if (const QString nome = pedido.nome.trimmed(); !nome.isEmpty()) return nome;
    if (!pedido.comando.trimmed().isEmpty()) return programaDe(pedido.comando);
    return QUrl(pedido.endereco.trimmed()).host();
}

std::optional<QString> recusaDoServidorProprio(const PedidoDeServidorProprio& pedido,
                                               const QList<ServidorMcp>& configurados) {
    const QString comando = pedido.comando.trimmed();
    const QString endereco = pedido.endereco.trimmed();
    if (comando.isEmpty() == endereco.isEmpty())
        return idioma::t(u"Escreva o comando ou o endereço do servidor."_s);
    if (!comando.isEmpty() &&
        (comando.contains(u'\n') || comando.contains(u'\r') || comando.contains(QChar(u'\0'))))
        return idioma::t(u"O comando cabe em uma linha."_s);
    if (!endereco.isEmpty()) {
        const QUrl url(endereco, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
            return idioma::t(u"O endereço precisa começar com https:// e ter um servidor."_s);
    }
    ServidorMcp novo;
    novo.nome = nomeDoServidorProprio(pedido);
    const QString slug = novo.slug();
    if (slug.isEmpty()) return idioma::t(u"Dê ao servidor um nome com letras ou números."_s);
    if (slug == Mcp::kSlugDaCasa) return idioma::t(u"Já existe um servidor com esse nome."_s);
    for (const ServidorMcp& s : configurados)
        if (s.slug() == slug) return idioma::t(u"Já existe um servidor com esse nome."_s);
    return std::nullopt;
}

} // namespace mcp_page

FormularioServidorProprio::FormularioServidorProprio(QList<ServidorMcp> configurados, QWidget* pai)
    : QDialog(pai), _configurados(std::move(configurados)) {
    setObjectName(u"servidor-proprio"_s);
    setWindowTitle(idioma::t(u"Adicionar servidor MCP"_s));
    setModal(true);
    setMinimumWidth(460);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Adicionar servidor MCP"_s), "tituloDeDialogo"));
    auto* explicacao = componentes::rotulo(
        idioma::t(u"Um programa deste computador que fala MCP pela entrada e saída padrão, ou um servidor "
                  u"num endereço HTTPS."_s),
        "secundario");
    explicacao->setWordWrap(true);
    coluna->addWidget(explicacao);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s)));
    _nome = new QLineEdit;
    _nome->setObjectName(u"nome"_s);
    _nome->setPlaceholderText(idioma::t(u"Opcional"_s));
    coluna->addWidget(_nome);
    auto* tipos = new QHBoxLayout;
    _comando = new QRadioButton(idioma::t(u"Comando neste computador"_s));
    _comando->setObjectName(u"tipo-comando"_s);
    _comando->setChecked(true);
    _endereco = new QRadioButton(idioma::t(u"Endereço HTTPS"_s));
    _endereco->setObjectName(u"tipo-endereco"_s);
    tipos->addWidget(_comando);
    tipos->addWidget(_endereco);
    tipos->addStretch(1);
    coluna->addLayout(tipos);
    _rotuloDoValor = componentes::rotulo(QString());
    coluna->addWidget(_rotuloDoValor);
    _valor = new QLineEdit;
    _valor->setObjectName(u"valor"_s);
    coluna->addWidget(_valor);
    _erro = componentes::textoSimples(QString(), tema::tamanhoDe(tema::Papel::legenda), c.erro);
    _erro->setObjectName(u"erro"_s);
    _erro->setWordWrap(true);
    _erro->hide();
    coluna->addWidget(_erro);
    coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    _continuar = componentes::botao(idioma::t(u"Continuar"_s), "preenchido");
    _continuar->setObjectName(u"continuar"_s);
    _continuar->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(_continuar);
    coluna->addLayout(botoes);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_continuar, &QPushButton::clicked, this, &FormularioServidorProprio::_tentar);
    connect(_comando, &QRadioButton::toggled, this, &FormularioServidorProprio::_aoMudarTipo);
    connect(_valor, &QLineEdit::textEdited, _erro, &QWidget::hide);
    _aoMudarTipo();
    resize(520, sizeHint().height());
}

QString FormularioServidorProprio::erro() const {
    return _erro->isHidden() ? QString() : _erro->text();
}

PedidoDeServidorProprio FormularioServidorProprio::pedido() const {
    PedidoDeServidorProprio p;
    p.nome = _nome->text().trimmed();
    (_comando->isChecked() ? p.comando : p.endereco) = _valor->text().trimmed();
    return p;
}

void FormularioServidorProprio::_aoMudarTipo() {
    const bool comando = _comando->isChecked();
    _rotuloDoValor->setText(comando ? idioma::t(u"Comando"_s) : idioma::t(u"Endereço"_s));
    // Examples only: in the person's language, as a command and an address read there.
    _valor->setPlaceholderText(comando ? idioma::t(u"npx -y @empresa/servidor-mcp"_s)
                                       : idioma::t(u"https://exemplo.com/mcp"_s));
    _erro->hide();
}

void FormularioServidorProprio::_tentar() {
    if (const std::optional<QString> recusa = mcp_page::recusaDoServidorProprio(pedido(), _configurados)) {
        _erro->setText(*recusa);
        _erro->show();
        return;
    }
    accept();
}

QCoro::Task<std::optional<PedidoDeServidorProprio>>
FormularioServidorProprio::pedir(QWidget* pai, QList<ServidorMcp> configurados) {
    if (!pai) co_return std::nullopt;
    // Deleted only once its answer is read.
    QPointer<FormularioServidorProprio> dialogo =
        new FormularioServidorProprio(std::move(configurados), pai->window());
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (!dialogo) co_return std::nullopt;
    const PedidoDeServidorProprio pedido = dialogo->pedido();
    dialogo->deleteLater();
    if (resultado != QDialog::Accepted) co_return std::nullopt;
    co_return pedido;
}
