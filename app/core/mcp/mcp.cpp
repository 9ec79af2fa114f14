#include "core/mcp/mcp.h"

#include "core/base/relogio.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp_stdio.h"
#include "core/permissoes/permissoes.h"
#include "data/store.h"
#include "llm/transport_tipos.h"

#include <QRegularExpression>
#include <QSet>

QString ServidorMcp::slug() const {
    if (!slugGravado.isEmpty()) return slugGravado;
    static const QRegularExpression fora(QStringLiteral("[^a-z0-9]+"));
    QString s = nome.toLower();
    s.replace(fora, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

qint64 mcp_fila::novoId(const std::vector<Json>& fila) {
    // Microseconds identify an operation; two queued in the same one must still differ.
    qint64 id = relogio::agoraUs();
    for (const Json& op : fila)
        if (const Json* v = json::campo(op, "id"); v && v->is_number())
            id = std::max(id, json::inteiroTruncado(op, "id").value_or(0) + 1);
    return id;
}

bool ServidorMcp::processoLocal() const {
    return !comando.isEmpty() || tipoExecucao == u"processo_local";
}

Json ServidorMcp::toJson() const {
    Json j = Json::object();
    j["nome"] = json::js(nome);
    j["slug"] = json::js(slug());
    if (!url.isEmpty()) j["url"] = json::js(url);
    j["token_no_cofre"] = !token.isEmpty() || tokenNoCofre;
    if (!comando.isEmpty()) j["comando"] = json::js(comando);
    if (!versaoCatalogo.isEmpty()) j["versao_catalogo"] = json::js(versaoCatalogo);
    if (processoLocal()) j["tipo_execucao"] = "processo_local";
    j["referencia_local"] = referenciaLocal;
    if (!aparelhoOrigem.isEmpty()) j["aparelho_origem"] = json::js(aparelhoOrigem);
    j["ligado"] = ligado;
    j["exclusivo"] = exclusivo;
    j["permite_projeto_local"] = permiteProjetoLocal;
    j["permite_projeto_remoto"] = permiteProjetoRemoto;
    j["timeout_ferramenta_segundos"] = timeoutFerramentaSegundos;
    return j;
}

ServidorMcp ServidorMcp::fromJson(const Json& o) {
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(o, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    auto booleano = [&](const char* chave, bool padrao) {
        const Json* v = json::campo(o, chave);
        return v && v->is_boolean() ? v->get<bool>() : padrao;
    };
    ServidorMcp s;
    s.nome = texto("nome");
    s.slugGravado = texto("slug");
    s.url = texto("url");
    s.token = texto("token");
    s.tokenNoCofre = booleano("token_no_cofre", false);
    s.comando = texto("comando");
    s.versaoCatalogo = texto("versao_catalogo");
    s.referenciaLocal = booleano("referencia_local", false);
    s.tipoExecucao = texto("tipo_execucao");
    s.aparelhoOrigem = texto("aparelho_origem");
    s.ligado = booleano("ligado", true);
    s.exclusivo = booleano("exclusivo", false);
    s.permiteProjetoLocal = booleano("permite_projeto_local", true);
    s.permiteProjetoRemoto = booleano("permite_projeto_remoto", true);
    const Json* t = json::campo(o, "timeout_ferramenta_segundos");
    s.timeoutFerramentaSegundos =
        t && t->is_number() ? int(json::inteiroTruncado(o, "timeout_ferramenta_segundos").value_or(300))
                            : 300;
    return s;
}

Json ServidorMcp::paraSincronia(const QString& idAparelho) const {
    if (!processoLocal()) return toJson();
    // A reference: neither the command line nor the address leaves the device.
    Json j = toJson();
    j.erase("url");
    j.erase("token_no_cofre");
    j.erase("comando");
    j["referencia_local"] = true;
    j["aparelho_origem"] = json::js(aparelhoOrigem.isEmpty() ? idAparelho : aparelhoOrigem);
    return j;
}

Mcp& Mcp::instance() {
    static Mcp mcp;
    return mcp;
}

void Mcp::definirFerramentas(const QString& slug, Json ferramentas) {
    _ferramentas[slug] = {ferramentas.is_array() ? std::move(ferramentas) : Json::array(),
                          relogio::agoraMs()};
    EstadosMcp::instance().avisar();
}

QStringList Mcp::ferramentasDe(const ServidorMcp& servidor) const {
    QStringList nomes;
    const auto lidas = _ferramentas.constFind(servidor.slug());
    if (lidas == _ferramentas.cend()) return nomes;
    for (const Json& f : lidas->lista)
        if (const Json* nome = json::campo(f, "name"); nome && nome->is_string()) nomes << json::qs(*nome);
    return nomes;
}

QList<FerramentaSpec> Mcp::especsPara(const QSet<QString>& slugs) const {
    QList<FerramentaSpec> especs;
    for (const ServidorMcp& s : _servidores) {
        const QString slug = s.slug();
        if (!s.ligado || !slugs.contains(slug)) continue;
        const auto lidas = _ferramentas.constFind(slug);
        if (lidas == _ferramentas.cend()) continue;
        for (const Json& f : lidas->lista) {
            const QString nome = json::qs(f.value("name", Json()));
            if (nome.isEmpty()) continue;
            FerramentaSpec e;
            e.nome = u"mcp__"_qs + slug + u"__"_qs + nome;
            const QString descricao = json::qs(f.value("description", Json()));
            e.descricao = slug == kSlugDaCasa ? descricao : u"["_qs + s.nome + u"] "_qs + descricao;
            const Json esquema = f.value("inputSchema", Json());
            e.parametros = esquema.is_object() ? esquema : Json{{"type", "object"}};
            especs << std::move(e);
        }
    }
    return especs;
}

void Mcp::relerFerramentasSeVelhas() {
    constexpr qint64 kVelhaMs = 10 * 60'000;
    const qint64 agora = relogio::agoraMs();
    for (const ServidorMcp& s : _servidores) {
        if (!s.ligado) continue;
        const auto lidas = _ferramentas.constFind(s.slug());
        if (lidas == _ferramentas.cend() || agora - lidas->lidasEm >= kVelhaMs)
            Q_EMIT conexaoPedida(s.slug());
    }
}

QList<ServidorMcp> Mcp::externos() const {
    QList<ServidorMcp> lista;
    for (const ServidorMcp& s : _servidores)
        if (s.slug() != kSlugDaCasa) lista << s;
    return lista;
}

void Mcp::registrar(ServidorMcp servidor) {
    for (ServidorMcp& s : _servidores)
        if (s.slug() == servidor.slug()) {
            s = std::move(servidor);
            EstadosMcp::instance().avisar();
            return;
        }
    _servidores << std::move(servidor);
    EstadosMcp::instance().avisar();
}

QCoro::Task<std::optional<QString>> Mcp::adicionar(ServidorMcp servidor) {
    if (servidor.slug().isEmpty()) co_return QStringLiteral("Servidor MCP sem nome.");
    if (!servidor.token.isEmpty()) {
        try {
            co_await Store::instance().salvarTokenMcp(servidor.slug(), servidor.token);
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
    }
    const QString slug = servidor.slug();
    const bool ligado = servidor.ligado;
    ServidorMcp semToken = servidor;
    semToken.tokenNoCofre = semToken.tokenNoCofre || !semToken.token.isEmpty();
    registrar(std::move(servidor));
    if (ligado) Q_EMIT conexaoPedida(slug);
    co_await _enfileirarConta(QStringLiteral("salvar"), std::move(semToken));
    co_return std::nullopt;
}

QCoro::Task<> Mcp::remover(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    _servidores.removeIf([&](const ServidorMcp& s) { return s.slug() == slug; });
    _falhas.remove(slug);
    EstadosMcp::instance().esquecer(slug);
    co_await Store::instance().apagarTokenMcp(slug);
    co_await _enfileirarConta(QStringLiteral("apagar"), std::move(servidor));
}

QCoro::Task<> Mcp::alternar(ServidorMcp servidor, bool ligado) {
    const QString slug = servidor.slug();
    std::optional<ServidorMcp> mudado;
    for (ServidorMcp& s : _servidores) {
        if (s.slug() != slug) continue;
        s.ligado = ligado;
        mudado = s;
        if (ligado) Q_EMIT conexaoPedida(slug);
    }
    if (mudado && !ligado) {
        _falhas.remove(slug);
        EstadosMcp::instance().esquecer(slug);
    } else if (mudado) {
        EstadosMcp::instance().avisar();
    }
    if (mudado) co_await _enfileirarConta(QStringLiteral("salvar"), std::move(*mudado));
}

QCoro::Task<> Mcp::_enfileirarConta(QString operacao, ServidorMcp servidor) {
    const QString slug = servidor.slug();
    if (slug == kSlugDaCasa) co_return;
    Store& store = Store::instance();
    std::vector<Json> fila = store.filaSyncMcp();
    std::erase_if(fila, [&](const Json& op) { return json::qs(op.value("slug", Json(""))) == slug; });
    Json op = Json::object();
    op["id"] = mcp_fila::novoId(fila);
    op["operacao"] = json::js(operacao);
    op["slug"] = json::js(slug);
    if (operacao == u"salvar") op["servidor"] = servidor.paraSincronia(store.idAparelho());
    fila.push_back(std::move(op));
    co_await store.setFilaSyncMcp(std::move(fila));
    if (aoPedirSincronia) aoPedirSincronia();
}

QCoro::Task<> Mcp::substituirRemotosDaConta(QList<ServidorMcp> daConta, bool manterCasa) {
    Store& store = Store::instance();
    const QString aqui = store.idAparelho();
    QList<ServidorMcp> novos;
    QSet<QString> mantidos;
    for (const ServidorMcp& s : std::as_const(_servidores)) {
        const bool casa = s.slug() == kSlugDaCasa;
        if ((casa && manterCasa) || (!casa && !s.comando.isEmpty())) {
            novos << s;
            mantidos << s.slug();
        }
    }
    for (ServidorMcp s : daConta) {
        // A command line never comes from the account: another device or the server
        // could otherwise choose what runs here.
        s.comando.clear();
        const QString slug = s.slug();
        if (slug.isEmpty() || slug == kSlugDaCasa) continue;
        if (mantidos.contains(slug)) {
            // A reference to one of this device's local processes: only its name travels.
            if (s.referenciaLocal && (s.aparelhoOrigem.isEmpty() || s.aparelhoOrigem == aqui))
                for (ServidorMcp& local : novos)
                    if (local.slug() == slug && !s.nome.isEmpty()) local.nome = s.nome;
            continue;
        }
        if (!s.token.isEmpty()) {
            co_await store.salvarTokenMcp(slug, s.token);
            s.tokenNoCofre = true;
            s.token.clear();
        }
        novos << s;
        mantidos << slug;
    }
    for (const ServidorMcp& antigo : std::as_const(_servidores))
        if (!mantidos.contains(antigo.slug())) co_await store.apagarTokenMcp(antigo.slug());
    _servidores = novos;
    _falhas.clear();
    for (const ServidorMcp& s : std::as_const(_servidores)) {
        if (s.slug() == kSlugDaCasa || !s.ligado || !s.comando.isEmpty() || s.processoLocal()) continue;
        if (s.tokenNoCofre && !store.tokensMcp().contains(s.slug())) {
            _falhas.insert(s.slug(), QString::fromUtf16(kSemCredencial));
            continue;
        }
        Q_EMIT conexaoPedida(s.slug());
    }
    EstadosMcp::instance().avisar();
}

QCoro::Task<> Mcp::conectar(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    std::optional<ServidorMcp> configurado;
    for (const ServidorMcp& s : std::as_const(_servidores))
        if (s.slug() == slug && s.ligado) configurado = s;
    if (!configurado) co_return;
    if (configurado->comando.trimmed().isEmpty() || configurado->referenciaLocal) {
        Q_EMIT conexaoPedida(slug);
        co_return;
    }
    // A server run here is connected by listing its tools once.
    EstadosMcp& estados = EstadosMcp::instance();
    const qint64 geracao = estados.novaConexao(slug);
    _falhas.remove(slug);
    estados.definir(slug, EstadoMcp::conectando);
    std::optional<QString> falha;
    Json ferramentas;
    try {
        auto lista = ChamadaStdioMcp::listarFerramentas(configurado->comando, mcp::kLimiteDaConexaoMs);
        ferramentas = co_await std::move(lista);
    } catch (const std::exception& e) {
        falha = u"Exception: "_qs + QString::fromUtf8(e.what());
    }
    // A later connection, a removal or a switch-off took over meanwhile.
    if (!estados.conexaoAtual(slug, geracao)) co_return;
    if (falha) {
        _falhas.insert(slug, *falha);
        estados.definir(slug, EstadoMcp::erro);
        co_return;
    }
    _ferramentas[slug] = {ferramentas, relogio::agoraMs()};
    estados.definir(slug, EstadoMcp::pronto);
}

QString Mcp::categoriaDe(const QString& slug) {
    return Store::instance().categoriasMcp().value(slug) == u"utilidade" ? QStringLiteral("utilidade")
                                                                         : QStringLiteral("sistema");
}

std::optional<BloqueioMcp> mcp::bloqueioDoMcp(const ServidorMcp& servidor, int contexto) {
    if (servidor.referenciaLocal) return BloqueioMcp::aparelhoIncompativel;
    if (contexto == 1 && !servidor.permiteProjetoLocal) return BloqueioMcp::projetoLocal;
    if (contexto == 2 && !servidor.permiteProjetoRemoto) return BloqueioMcp::projetoRemoto;
    return std::nullopt;
}

QSet<QString> mcp::proximaSelecaoMcp(const QSet<QString>& atual,
                                     const std::function<bool(const QString&)>& exclusivo, bool ligar,
                                     const QString& slug) {
    if (!ligar) {
        QSet<QString> nova = atual;
        nova.remove(slug);
        return nova;
    }
    if (exclusivo(slug)) return {slug};
    QSet<QString> nova;
    for (const QString& s : atual)
        if (!exclusivo(s)) nova.insert(s);
    nova.insert(slug);
    return nova;
}

std::optional<RecusaTravaMcp> mcp::recusaDaTravaMcp(const QSet<QString>& cravados,
                                                    const std::function<bool(const QString&)>& ehSistema,
                                                    bool ligar, const QSet<QString>& novaSelecao,
                                                    const QString& slug) {
    for (const QString& c : cravados)
        if (!novaSelecao.contains(c)) return RecusaTravaMcp::fixoNaConversa;
    if (ligar && ehSistema(slug) && !cravados.contains(slug))
        for (const QString& c : cravados)
            if (c != slug && ehSistema(c)) return RecusaTravaMcp::outroSistemaFixo;
    return std::nullopt;
}

QString mcp::instrucaoDosMcpsDaConversa(const QList<EntradaMcpDaConversa>& entradas) {
    if (entradas.isEmpty()) return {};
    QStringList nomes;
    bool algumFixo = false;
    for (const EntradaMcpDaConversa& e : entradas) {
        nomes << u"\""_qs + e.nome + u"\" (ferramentas mcp__"_qs + e.slug + u"__*)"_qs;
        algumFixo = algumFixo || e.fixo;
    }
    QStringList frases{
        u"Servidores MCP: esta conversa está ligada a "_qs + nomes.join(u", "_qs) + u"."_qs,
        u"Cada ferramenta MCP age somente no servidor que aparece no nome dela. Resultados anteriores de "
        u"uma ferramenta mcp__<servidor>__ pertencem àquele servidor; nunca atribua a um servidor o que "
        u"veio de outro."_qs};
    if (algumFixo)
        frases
            << u"Estes servidores são fixos nesta conversa. Não existe outro servidor MCP aqui: se a pessoa "
               u"pedir para agir em outra máquina ou sistema, explique que é preciso abrir uma nova conversa "
               u"com aquele MCP."_qs;
    return frases.join(u' ');
}

// ---- Running one tool

namespace {

const QStringList kGenericas = {QStringLiteral("mcp_listar_recursos"), QStringLiteral("mcp_ler_recurso"),
                                QStringLiteral("mcp_listar_prompts"), QStringLiteral("mcp_usar_prompt")};

// "mcp__" + server + "__" + tool: the server and the tool; none for any other name.
std::optional<std::pair<QString, QString>> partesDoNome(const QString& nome) {
    if (!nome.startsWith(u"mcp__")) return std::nullopt;
    const qsizetype fim = nome.indexOf(u"__", 5);
    if (fim <= 5) return std::nullopt;
    return std::pair{nome.mid(5, fim - 5), nome.mid(fim + 2)};
}

std::runtime_error falhaMcp(const QString& texto) {
    return std::runtime_error(texto.toStdString());
}

} // namespace

bool Mcp::minha(const QString& nome) {
    return nome.startsWith(u"mcp__") || kGenericas.contains(nome);
}

QString Mcp::nomeCurto(const QString& nome) {
    const auto partes = partesDoNome(nome);
    return partes ? partes->second : nome;
}

QCoro::Task<ResultadoMcp> Mcp::executar(Zona zona, QString nome, Json argumentos, QString conversaId) {
    if (kGenericas.contains(nome))
        throw falhaMcp(QStringLiteral("Recursos e prompts MCP ainda não estão disponíveis neste aparelho."));
    const auto partes = partesDoNome(nome);
    const QString slug = partes ? partes->first : QString();
    const ServidorMcp* servidor = nullptr;
    for (const ServidorMcp& s : _servidores)
        if (s.slug() == slug) servidor = &s;
    if (!servidor)
        throw falhaMcp(QStringLiteral("Servidor MCP \"") + slug + QStringLiteral("\" não está cadastrado."));
    const ServidorMcp alvo = *servidor;
    if (!alvo.ligado || (ligadoNaConversa && !ligadoNaConversa(conversaId, slug)))
        throw falhaMcp(
            QStringLiteral("O servidor MCP ") + alvo.nome +
            QStringLiteral(" não está ligado nesta conversa; nada foi executado. Para usá-lo, abra uma "
                           "nova conversa com este MCP."));
    const QString ferramenta = partes->second;
    // Values named before each co_await: see core/base/gcc12.h.
    const QString pedido = alvo.nome + u' ' + ferramenta;
    co_await Permissoes::instance().exigir(zona, Capacidade::mcp, pedido);
    if (!alvo.processoLocal() || alvo.comando.trimmed().isEmpty())
        throw falhaMcp(
            QStringLiteral("Este servidor MCP não roda como programa deste aparelho; a conexão com "
                           "servidores remotos ainda não está disponível."));
    const Json argumentosDaChamada = argumentos.is_object() ? argumentos : Json::object();
    const qint64 limiteMs = qint64(std::max(1, alvo.timeoutFerramentaSegundos)) * 1000;
    const Json resultado =
        co_await ChamadaStdioMcp::chamarFerramenta(alvo.comando, ferramenta, argumentosDaChamada, limiteMs);
    ResultadoMcp r;
    QStringList textos;
    if (const Json* conteudo = json::campo(resultado, "content"); conteudo && conteudo->is_array()) {
        for (const Json& parte : *conteudo) {
            const QString tipo = json::formaDeTexto(parte.value("type", Json()));
            if (tipo == u"text") {
                textos << json::formaDeTexto(parte.value("text", Json()));
            } else if (tipo == u"image") {
                const QString dados = json::formaDeTexto(parte.value("data", Json()));
                const QString mime = json::formaDeTexto(parte.value("mimeType", Json()));
                r.imagens << ImagemB64{dados.toLatin1(), mime};
            }
        }
    }
    r.texto = textos.join(u'\n');
    const Json* erro = json::campo(resultado, "isError");
    if (erro && erro->is_boolean() && erro->get<bool>())
        throw falhaMcp(r.texto.isEmpty() ? QStringLiteral("o servidor MCP recusou a chamada") : r.texto);
    co_return r;
}
