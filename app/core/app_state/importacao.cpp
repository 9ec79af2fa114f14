#include "core/app_state/importacao.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/depuracao.h"
#include "data/db.h"
#include "data/store.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The local account and its generation when the work started.
struct Dono {
    QString conta;
    qint64 geracao = 0;
    static Dono agora(const AppState& estado) {
        return {estado.sessaoDaConta().contaDasConversas(), Store::instance().geracaoContaLocal()};
    }
    bool mudou(const AppState& estado) const {
        return estado.sessaoDaConta().contaDasConversas() != conta ||
               Store::instance().geracaoContaLocal() != geracao;
    }
};

bool mesmasFalas(const QList<Message>& guardadas, const QList<Fala>& falas) {
    if (guardadas.size() != falas.size()) return false;
    for (qsizetype i = 0; i < falas.size(); ++i)
        if (guardadas[i].role != falas[i].papel || guardadas[i].text() != falas[i].texto.trimmed())
            return false;
    return true;
}

} // namespace

namespace app_state {

QCoro::Task<std::optional<QString>> idDaImportacaoExistente(AppState& estado, ConversaDeFora conversa) {
    const Dono dono = Dono::agora(estado);
    QStringList vistos;
    for (const QString& id : Importador::idsCompativeis(conversa, dono.conta)) {
        if (vistos.contains(id)) continue;
        vistos << id;
        const QString conta = dono.conta;
        const std::optional<QString> achado = co_await Db::instance().idDaImportacaoDaConta(id, conta);
        if (dono.mudou(estado)) co_return std::nullopt;
        if (achado) co_return achado;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> importarConversa(AppState& estado, ConversaDeFora conversa) {
    const Dono dono = Dono::agora(estado);
    const std::optional<QString> anterior = co_await idDaImportacaoExistente(estado, conversa);
    QString id = anterior ? *anterior : Importador::idLocal(conversa, dono.conta);
    if (dono.mudou(estado)) co_return false;
    const std::optional<ProviderProfile> provedor = estado.provedores().activeProvider();
    std::optional<Conversation> guardada = co_await Db::instance().getConversation(id);
    if (dono.mudou(estado)) co_return false;
    // The id is another account's: a conversation of our own beside it.
    if (guardada && guardada->conta.trimmed().toLower() != dono.conta) {
        id += u"~"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        guardada.reset();
    }
    const QList<Message> mensagens = co_await Db::instance().listMessages(id);
    if (dono.mudou(estado)) co_return false;
    if (guardada && mesmasFalas(mensagens, conversa.falas) && guardada->title == conversa.titulo)
        co_return false;

    const qint64 em = conversa.modificadaEm.toMSecsSinceEpoch();
    Conversation c(id, conversa.titulo, provedor ? provedor->id : QString(),
                   provedor ? provedor->model : QString(), em, em, dono.conta);
    c.projeto = conversa.nomeDaFonte;
    c.sincroniza = false;
    c.vision = true;
    QList<Message> novas;
    for (qsizetype i = 0; i < conversa.falas.size(); ++i) {
        Message m(id + u":"_s + QString::number(i), id, conversa.falas[i].papel,
                  {ContentPart::text(conversa.falas[i].texto)}, em + i, em + i);
        m.status = QString::fromLatin1(models::statusConcluida);
        novas << m;
    }
    co_await Db::instance().upsertConversation(c);
    co_await Db::instance().replaceMessages(id, novas);
    co_return true;
}

QCoro::Task<int> importarVarias(AppState& estado, QList<ConversaDeFora> lista, OpcoesDaImportacao opcoes) {
    const Dono dono = Dono::agora(estado);
    int escritas = 0;
    int feitas = 0;
    for (const ConversaDeFora& c : lista) {
        if (dono.mudou(estado)) co_return escritas;
        if (co_await importarConversa(estado, c)) ++escritas;
        ++feitas;
        if (opcoes.progresso) opcoes.progresso(feitas, static_cast<int>(lista.size()));
    }
    if (dono.mudou(estado)) co_return escritas;
    Store& s = Store::instance();
    QStringList pastas = s.pastas();
    QStringList fontes;
    for (const ConversaDeFora& c : lista) {
        if (!pastas.contains(c.nomeDaFonte)) pastas << c.nomeDaFonte;
        if (!fontes.contains(c.fonte)) fontes << c.fonte;
    }
    if (pastas != s.pastas()) co_await s.setPastas(pastas);
    if (dono.mudou(estado)) co_return escritas;
    if (opcoes.registrarFontes && s.sincronizarImportacoes() && !fontes.isEmpty()) {
        const QSet<QString> antes = s.fontesDeImportacaoSincronizadas();
        QStringList todas(antes.begin(), antes.end());
        todas << fontes;
        co_await s.setFontesDeImportacaoSincronizadas(todas);
    }
    if (dono.mudou(estado)) co_return escritas;
    if (opcoes.atualizarTela) {
        co_await estado.lista().refreshConversations();
        estado.notificar();
    }
    co_return escritas;
}

QCoro::Task<int> sincronizarImportacoesExternas(AppState& estado) {
    Store& s = Store::instance();
    if (estado.lista().sincronizandoImportacoes() || !s.sincronizarImportacoes()) co_return 0;
    const QSet<QString> conjunto = s.fontesDeImportacaoSincronizadas();
    if (conjunto.isEmpty()) co_return 0;
    QStringList fontes(conjunto.begin(), conjunto.end());
    std::sort(fontes.begin(), fontes.end());
    estado.lista().definirSincronizandoImportacoes(true);
    const Dono dono = Dono::agora(estado);
    int escritas = 0;
    try {
        for (const QString& fonte : fontes) {
            if (dono.mudou(estado)) break;
            QList<ConversaDeFora> lidas = co_await Importador::instance().ler(fonte);
            if (dono.mudou(estado)) break;
            OpcoesDaImportacao opcoes;
            opcoes.atualizarTela = false;
            opcoes.registrarFontes = false;
            escritas += co_await importarVarias(estado, std::move(lidas), std::move(opcoes));
        }
        if (!dono.mudou(estado) && escritas > 0) {
            co_await estado.lista().refreshConversations();
            estado.notificar();
        }
    } catch (...) {
        depuracao::escrever(u"[importador] sincronia automática falhou: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    estado.lista().definirSincronizandoImportacoes(false);
    co_return escritas;
}

} // namespace app_state
