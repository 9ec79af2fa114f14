#include "llm/cerebro.h"

#include "core/base/json.h"
#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/titulo_da_conversa.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/registry.h"
#include "llm/resumo_continuidade.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

constexpr double kTemperatura = 0.2;
constexpr int kMinimoParaExtrair = 4;
constexpr int kTranscricaoDaExtracao = 12;
constexpr int kMinimoParaCompactar = 8;
constexpr int kMantidasNaCompactacao = 6;

const QString& instrucaoDeExtracao() {
    static const QString t = QStringLiteral(
        "Extraia fatos DURÁVEIS sobre a pessoa que valham para conversas futuras: nome, profissão, projetos, "
        "ferramentas que usa, preferências de resposta, restrições, pessoas e lugares importantes. Ignore o "
        "assunto passageiro da conversa, perguntas e qualquer coisa que só valha para hoje. Nunca guarde "
        "senha, chave, cartão ou documento. Responda SÓ com um array JSON de strings curtas em português. Se "
        "não houver nada novo, responda [].");
    return t;
}

QString normalizar(const QString& conta) {
    return conta.trimmed().toLower();
}

QString linhasDeMemoria(const QList<Memoria>& memorias) {
    QStringList linhas;
    for (const Memoria& m : memorias.mid(0, cerebro::kMemoriasNoTexto))
        linhas << QStringLiteral("- ") + m.texto;
    return linhas.join(QLatin1Char('\n'));
}

QString chaveDe(const QString& texto) {
    Memoria m;
    m.texto = texto;
    return m.chave();
}

bool elegivel(const Message& m) {
    if (m.role == u"summary") return false;
    const QString texto = m.text();
    if (contexto_interno::mensagemDeContextoInterno(texto)) return false;
    return !contexto_interno::textoPublicoDoModelo(texto).isEmpty();
}

} // namespace

Cerebro::Cerebro(AnfitriaoDoCerebro& anfitriao) : _anfitriao(anfitriao) {}

QString Cerebro::contaLocal() const {
    Store& s = _anfitriao.store();
    return s.preferenciasCarregadas() ? normalizar(s.contaLocal()) : QString();
}

QCoro::Task<QString> Cerebro::_perguntar(QString chave, QString texto, QString sistema, QString modelo,
                                         ProviderProfile perfil) {
    auto transporte = registry::transportFor(perfil);
    OutMessage pergunta;
    pergunta.role = QStringLiteral("user");
    pergunta.content = texto;
    ChatOptions opcoes;
    opcoes.thinking = QStringLiteral("off");
    opcoes.interno = true;
    QString resposta;
    auto fluxo = transporte->chat(chave, {pergunta}, modelo, opcoes, perfil, {}, sistema, kTemperatura);
    auto it = co_await fluxo.begin();
    while (it != fluxo.end()) {
        const LlmEvent& e = *it;
        if (e.tipo == TipoDeEvento::delta) resposta += e.text;
        if (e.tipo == TipoDeEvento::erro) throw LlmException(e.erro.value_or(QStringLiteral("falha")));
        co_await ++it;
    }
    co_return resposta.trimmed();
}

QStringList Cerebro::lerListaParaTeste(const QString& resposta) {
    QString t = resposta.trimmed();
    const qsizetype abre = t.indexOf(QLatin1Char('['));
    const qsizetype fecha = t.lastIndexOf(QLatin1Char(']'));
    if (abre >= 0 && fecha > abre) t = t.mid(abre, fecha - abre + 1);
    if (const auto lido = json::tentarLer(t)) {
        QStringList itens;
        if (!lido->is_array()) return itens;
        for (const Json& x : *lido) {
            const QString texto = json::formaDeTexto(x);
            if (!texto.trimmed().isEmpty()) itens << texto;
        }
        return itens;
    }
    static const QRegularExpression marcador(QStringLiteral("^\\s*[-*•]\\s*"));
    QStringList itens;
    for (QString linha : resposta.split(QLatin1Char('\n'))) {
        linha = linha.remove(marcador).trimmed();
        if (linha.size() >= 9 && !linha.endsWith(QLatin1Char(':'))) itens << linha;
    }
    return itens;
}

Cerebro::DonoDaMemoria Cerebro::donoDaMemoriaAgora() const {
    return {contaLocal(), _anfitriao.store().geracaoContaLocal()};
}

bool Cerebro::aindaLocal(const DonoDaMemoria& dono) const {
    return _anfitriao.store().geracaoContaLocal() == dono.geracao && contaLocal() == dono.conta;
}

QCoro::Task<int> Cerebro::extrair(QString chave, QList<Message> mensagens, QString modelo, QString titulo,
                                  ProviderProfile perfil, DonoDaMemoria dono) {
    Store& store = _anfitriao.store();
    if (store.preferenciasCarregadas() && !store.memoriaAtiva()) co_return 0;
    QList<Message> elegiveis;
    for (const Message& m : mensagens)
        if (elegivel(m)) elegiveis << m;
    if (elegiveis.size() < kMinimoParaExtrair) co_return 0;

    QStringList linhas;
    for (const Message& m :
         elegiveis.mid(std::max<qsizetype>(0, elegiveis.size() - kTranscricaoDaExtracao))) {
        const QString quem =
            m.role == u"assistant" ? QStringLiteral("Assistente") : QStringLiteral("Usuário");
        linhas << quem + QStringLiteral(": ") + contexto_interno::textoPublicoDoModelo(m.text());
    }
    if (!aindaLocal(dono)) co_return 0;
    const QString conta = dono.conta;
    const QList<Memoria> existentes = co_await _anfitriao.db().listMemorias(conta);
    QString sistema = instrucaoDeExtracao();
    if (!existentes.isEmpty())
        sistema += QStringLiteral("\n\nJá está guardado (não repita):\n") + linhasDeMemoria(existentes);

    const QString resposta =
        co_await _perguntar(chave, linhas.join(QLatin1Char('\n')), sistema, modelo, perfil);
    QSet<QString> conhecidas;
    for (const Memoria& m : existentes)
        conhecidas.insert(m.chave());
    int guardadas = 0;
    for (const QString& item : lerListaParaTeste(resposta)) {
        if (guardadas >= cerebro::kMaximoPorExtracao) break;
        const QString texto = item.trimmed();
        if (texto.size() < 8 || texto.size() > 240) continue;
        // The instruction asks the model never to keep secrets; one it kept anyway is not stored.
        if (RedatorDeSegredos::redigir(texto) != texto) continue;
        const QString k = chaveDe(texto);
        if (conhecidas.contains(k)) continue;
        conhecidas.insert(k);
        // The answer took a while: another account may be local by now.
        if (!aindaLocal(dono)) co_return guardadas;
        Memoria nova(app_state::newId());
        nova.texto = texto;
        nova.origem = titulo;
        nova.ativa = true;
        nova.automatica = true;
        nova.remoteRevision = 0;
        nova.syncState = QStringLiteral("local");
        nova.conta = conta;
        nova.createdAt = nova.updatedAt = app_state::nowMs();
        co_await _anfitriao.db().upsertMemoria(nova);
        ++guardadas;
    }
    co_return guardadas;
}

QCoro::Task<QString> Cerebro::blocoDeMemoria() {
    Store& store = _anfitriao.store();
    if (store.preferenciasCarregadas() && !store.memoriaAtiva()) co_return QString();
    const QList<Memoria> ativas = co_await _anfitriao.db().listMemorias(contaLocal(), true);
    if (ativas.isEmpty()) co_return QString();
    co_return QStringLiteral(
        "O que você já sabe sobre esta pessoa (memória privada da conta, com cache neste aparelho):\n") +
        linhasDeMemoria(ativas) +
        QStringLiteral("\nUse isso só quando for útil. Não recite a lista nem diga que tem memória.");
}

Cerebro::TotaisParaCompactar Cerebro::totaisParaCompactar(const QList<Message>& mensagens) {
    TotaisParaCompactar t;
    for (const Message& m : mensagens) {
        if (m.compacted || m.role == u"summary") continue;
        ++t.mensagens;
        t.tokens += cerebro::estimarTokens(m.text());
    }
    return t;
}

bool Cerebro::precisaCompactar(const QList<Message>& mensagens, qint64 janela, std::optional<bool> autoResumo,
                               qint64 limiar, qint64 emUso) const {
    return precisaCompactar(totaisParaCompactar(mensagens), janela, autoResumo, limiar, emUso);
}

bool Cerebro::precisaCompactar(TotaisParaCompactar totais, qint64 janela, std::optional<bool> autoResumo,
                               qint64 limiar, qint64 emUso) const {
    Store& store = _anfitriao.store();
    const bool ligada = autoResumo ? *autoResumo : (!store.preferenciasCarregadas() || store.autoCompact());
    if (!ligada) return false;
    if (totais.mensagens < kMinimoParaCompactar) return false;
    if (janela > 0 && double(emUso) >= 0.85 * double(janela)) return true;
    return limiar < totais.tokens;
}

QCoro::Task<std::optional<Message>> Cerebro::compactar(QString chave, Conversation conversa,
                                                       QList<Message>& mensagens, QString modelo,
                                                       ProviderProfile perfil) {
    Store& store = _anfitriao.store();
    const QString conta = contaLocal();
    const qint64 geracao = store.geracaoContaLocal();
    const QString contaDaConversa = normalizar(conversa.conta);
    if (!contaDaConversa.isEmpty() && contaDaConversa != conta) co_return std::nullopt;

    QList<Message> candidatas;
    for (const Message& m : mensagens)
        if (m.conversationId == conversa.id && !m.compacted && (m.role == u"user" || m.role == u"assistant"))
            candidatas << m;
    std::stable_sort(candidatas.begin(), candidatas.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    if (candidatas.size() < kMinimoParaCompactar) co_return std::nullopt;
    const QList<Message> compactadas = candidatas.mid(0, candidatas.size() - kMantidasNaCompactacao);

    QString anterior;
    for (auto it = mensagens.crbegin(); it != mensagens.crend(); ++it)
        if (it->role == u"summary" && it->conversationId == conversa.id) {
            anterior = it->text();
            break;
        }

    const QString idioma = Idioma::codigo();
    const QString resposta =
        co_await _perguntar(chave, ResumoContinuidade::transcricao(compactadas, anterior),
                            ResumoContinuidade::instrucao(idioma), modelo, perfil);
    const auto documento = ResumoContinuidade::formatar(resposta, idioma);
    if (!documento) co_return std::nullopt;

    // Only the account that owned the conversation when this began may store its summary.
    auto identidadeValida = [this, conta, geracao, contaDaConversa] {
        Store& s = _anfitriao.store();
        return s.geracaoContaLocal() == geracao && contaLocal() == conta &&
               (contaDaConversa.isEmpty() || contaDaConversa == conta);
    };
    if (!identidadeValida()) co_return std::nullopt;

    const qint64 agora = app_state::nowMs();
    Message resumo(app_state::newId(), conversa.id, QStringLiteral("summary"),
                   {ContentPart::text(*documento)}, compactadas.last().createdAt + 1, agora);
    resumo.status = QString::fromLatin1(models::statusConcluida);
    resumo.model = modelo;
    resumo.compacted = false;
    resumo.syncState = QStringLiteral("local");
    QStringList ids;
    QHash<QString, qint64> revisoes;
    for (const Message& m : compactadas) {
        ids << m.id;
        revisoes.insert(m.id, m.updatedAt);
    }
    co_await _anfitriao.db().salvarCompactacao(conta, ids, resumo, revisoes, identidadeValida);
    const QSet<QString> marcadas(ids.cbegin(), ids.cend());
    for (Message& m : mensagens)
        if (marcadas.contains(m.id)) m.compacted = true;
    co_return resumo;
}

namespace TituloAutomatico {

QString limparTituloParaTeste(const QString& resposta) {
    QString t = titulo_da_conversa::semMarcasDeMarkdown(resposta.trimmed().section(QLatin1Char('\n'), 0, 0));
    static const QRegularExpression inicio(QStringLiteral("^[\"“”'‘’`*\\-\\s]+"));
    static const QRegularExpression fim(QStringLiteral("[\"“”'‘’`*\\s.]+$"));
    static const QRegularExpression prefixo(QStringLiteral("^(?:título|titulo|title)\\s*[:\\-]\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    t.remove(inicio);
    t.remove(fim);
    // The quotes may sit after a "Título:" prefix, so they are stripped again.
    if (t.contains(prefixo)) {
        t.remove(prefixo);
        t = titulo_da_conversa::semMarcasDeMarkdown(t);
        t.remove(inicio);
    }
    if (t.size() > 60) t = t.left(60).trimmed() + QStringLiteral("...");
    return t;
}

QCoro::Task<QString> titularConversa(Cerebro& servico, QString chave, QString modelo, QString pedido,
                                     ProviderProfile perfil, QString resposta) {
    QString troca = pedido.trimmed() + QStringLiteral("\n\n") + resposta.trimmed();
    if (troca.trimmed().size() < 12) co_return QString();
    troca = troca.left(1200);
    try {
        const QString titulo = co_await servico._perguntar(chave, troca, sistemaDoTitulo(), modelo, perfil);
        co_return limparTituloParaTeste(titulo);
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<QString> emTopicos(Cerebro& servico, QString chave, QList<Message> mensagens, QString modelo,
                               ProviderProfile perfil) {
    // Only the transcript's last 9,000 characters are sent: its lines are taken from the last
    // message back until they hold that many, so a long conversation is not read whole.
    constexpr qsizetype kTranscricao = kTranscricaoDosTopicos;
    QStringList linhas;
    qsizetype tamanho = -1;
    for (auto it = mensagens.crbegin(); it != mensagens.crend() && tamanho < kTranscricao; ++it) {
        const QString texto = it->text().trimmed();
        if (texto.isEmpty()) continue;
        linhas.prepend((it->role == u"user" ? QStringLiteral("Pessoa") : QStringLiteral("IA")) +
                       QStringLiteral(": ") + texto.left(kTopicosPorMensagem));
        tamanho += linhas.first().size() + 1;
    }
    QString transcricao = linhas.join(QLatin1Char('\n'));
    if (transcricao.trimmed().size() < 40) co_return QString();
    transcricao = transcricao.right(kTranscricao);
    co_return co_await servico._perguntar(chave, transcricao, sistemaDosTopicos(), modelo, perfil);
}

QString sistemaDoTitulo() {
    return QStringLiteral("Você nomeia conversas. Responda SOMENTE com o título, sem aspas, sem ponto final, "
                          "sem prefixo. No máximo 6 palavras, no idioma da conversa. O título diz o assunto, "
                          "não é um resumo.");
}

QString sistemaDosTopicos() {
    return QStringLiteral(
        "Resuma a conversa em topicos curtos, um por linha, comecando com \"• \". No maximo 6 "
        "topicos. Diga o que foi TRATADO e o que ficou DECIDIDO, nao repita a conversa. Responda "
        "no idioma da conversa, sem titulo e sem comentario seu.");
}

} // namespace TituloAutomatico
