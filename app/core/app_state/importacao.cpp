#include "core/app_state/importacao.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/registros/ids.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The local account and its generation when the work started.
struct Dono {
    QString conta;
    qint64 geracao = 0;
    static Dono agora(const SessaoDaConta& sessao) {
        return {sessao.contaDasConversas(), servicos::store().geracaoContaLocal()};
    }
    bool mudou(const SessaoDaConta& sessao) const {
        return sessao.contaDasConversas() != conta || servicos::store().geracaoContaLocal() != geracao;
    }
};

app_state::ServicosDaImportacao servicosDe(AppState& estado) {
    return {estado.sessaoDaConta(), estado.provedores(), estado.lista()};
}

// The text an imported line is stored with: secrets a history may hold (keys, tokens,
// private-key blocks) never reach this copy, so neither the cloud nor a model gets them.
QString textoGuardado(const Fala& fala) {
    return RedatorDeSegredos::redigir(fala.texto);
}

// The import writes its lines with the ids "<conversation>:<index>"; any other message of
// the conversation was written here (the person went on with it). Answers the index, or -1.
qsizetype indiceDaImportacao(const QString& conversaId, const QString& mensagemId) {
    if (!mensagemId.startsWith(conversaId) || mensagemId.size() <= conversaId.size() + 1 ||
        mensagemId.at(conversaId.size()) != u':')
        return -1;
    bool ok = false;
    const qsizetype i = QStringView(mensagemId).mid(conversaId.size() + 1).toLongLong(&ok);
    return ok && i >= 0 ? i : -1;
}

bool mesmaFala(const Message& guardada, const Fala& fala) {
    return guardada.role == fala.papel && guardada.text().trimmed() == textoGuardado(fala).trimmed();
}

// How many lines of each conversation's history the import wrote, by conversation id, in a
// file beside the database (each database its own, opened once per process): the count stays
// when the person removes imported lines here, so those lines never come back.
QCoro::Task<std::shared_ptr<Preferencias>> registroDasLinhasImportadas() {
    static auto& abertos = *new QHash<QString, std::shared_ptr<Preferencias>>;
    const QString caminho = QFileInfo(servicos::db().caminho()).absoluteDir().filePath(u"importacoes.json"_s);
    if (const auto it = abertos.constFind(caminho); it != abertos.cend()) co_return *it;
    std::shared_ptr<Preferencias> aberto = co_await Preferencias::abrir(caminho);
    // Another import may have opened it while this one read the file.
    if (const auto it = abertos.constFind(caminho); it != abertos.cend()) co_return *it;
    abertos.insert(caminho, aberto);
    co_return aberto;
}

} // namespace

namespace app_state {

QCoro::Task<std::optional<QString>> idDaImportacaoExistente(ServicosDaImportacao servicos,
                                                            ConversaDeFora conversa) {
    const SessaoDaConta& sessao = servicos.sessao;
    const Dono dono = Dono::agora(sessao);
    QStringList vistos;
    for (const QString& id : Importador::idsCompativeis(conversa, dono.conta)) {
        if (vistos.contains(id)) continue;
        vistos << id;
        const QString conta = dono.conta;
        const std::optional<QString> achado = co_await servicos::db().idDaImportacaoDaConta(id, conta);
        if (dono.mudou(sessao)) co_return std::nullopt;
        if (achado) co_return achado;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> idDaImportacaoExistente(AppState& estado, ConversaDeFora conversa) {
    co_return co_await idDaImportacaoExistente(servicosDe(estado), std::move(conversa));
}

QCoro::Task<bool> importarConversa(ServicosDaImportacao servicos, ConversaDeFora conversa) {
    const SessaoDaConta& sessao = servicos.sessao;
    const Dono dono = Dono::agora(sessao);
    const std::optional<QString> anterior = co_await idDaImportacaoExistente(servicos, conversa);
    QString id = anterior ? *anterior : Importador::idLocal(conversa, dono.conta);
    if (dono.mudou(sessao)) co_return false;
    const std::optional<ProviderProfile> provedor = servicos.provedores.provedorAtivo();
    std::optional<Conversation> guardada = co_await servicos::db().getConversation(id);
    if (dono.mudou(sessao)) co_return false;
    // The id is another account's: a conversation of our own beside it.
    if (guardada && guardada->conta.trimmed().toLower() != dono.conta) {
        id += u"~"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        guardada.reset();
    }
    const QList<Message> mensagens = co_await servicos::db().listMessages(id);
    if (dono.mudou(sessao)) co_return false;
    const std::shared_ptr<Preferencias> registro = co_await registroDasLinhasImportadas();
    if (dono.mudou(sessao)) co_return false;

    // What an earlier import wrote, by index. Every index below `vistas` was written once:
    // one missing now was removed here (deleted, regenerated, cut by an edit) and stays out.
    QHash<qsizetype, Message> importadas;
    qint64 maisNova = 0;
    qsizetype vistas = 0;
    for (const Message& m : mensagens) {
        maisNova = std::max(maisNova, m.createdAt);
        const qsizetype i = indiceDaImportacao(id, m.id);
        if (i < 0) continue;
        importadas.insert(i, m);
        vistas = std::max(vistas, i + 1);
    }
    if (guardada) vistas = std::max<qsizetype>(vistas, registro->lerInteiro(id).value_or(0));

    const qint64 em = conversa.modificadaEm.toMSecsSinceEpoch();
    auto nova = [&](qsizetype i, qint64 quando) {
        Message m(id + u":"_s + QString::number(i), id, conversa.falas[i].papel,
                  {ContentPart::text(textoGuardado(conversa.falas[i]))}, quando, quando);
        m.status = QString::fromLatin1(models::statusConcluida);
        return m;
    };

    // Nothing is deleted, so a message written here meanwhile (a first prompt sent while this
    // waited) stays: lines of the history change in place, and new ones come after everything
    // stored.
    QList<Message> escrever;
    for (qsizetype i = 0; i < conversa.falas.size(); ++i) {
        if (const auto it = importadas.constFind(i); it != importadas.cend()) {
            if (mesmaFala(*it, conversa.falas[i])) continue;
            Message m = nova(i, it->createdAt);
            m.updatedAt = app_state::nowMs();
            escrever << m;
        } else if (i >= vistas) {
            maisNova = std::max(maisNova + 1, em + i);
            escrever << nova(i, maisNova);
        }
    }
    if (guardada && escrever.isEmpty() && guardada->title == conversa.titulo) co_return false;

    Conversation c(id, conversa.titulo, provedor ? provedor->id : QString(),
                   provedor ? provedor->model : QString(), em, em, dono.conta);
    c.projeto = conversa.nomeDaFonte;
    c.sincroniza = false;
    c.vision = true;
    if (guardada) {
        // Read again just before the write, so the person's changes since the first read
        // (another model, a folder) stay; a conversation deleted meanwhile is not brought back.
        const std::optional<Conversation> agora = co_await servicos::db().getConversation(id);
        if (!agora || dono.mudou(sessao)) co_return false;
        c = *agora;
        c.title = conversa.titulo;
        c.updatedAt = std::max(c.updatedAt, maisNova);
    }
    co_await servicos::db().upsertConversation(c);
    for (const Message& m : std::as_const(escrever)) {
        if (dono.mudou(sessao)) co_return false;
        co_await servicos::db().upsertMessage(m);
    }
    const qsizetype todas = std::max(vistas, conversa.falas.size());
    if (registro->lerInteiro(id) != todas && !co_await registro->gravar(id, qint64(todas)))
        depuracao::escrever(u"[importador] não gravei as linhas já importadas de "_s + id);
    co_return true;
}

QCoro::Task<bool> importarConversa(AppState& estado, ConversaDeFora conversa) {
    co_return co_await importarConversa(servicosDe(estado), std::move(conversa));
}

QCoro::Task<int> importarVarias(ServicosDaImportacao servicos, QList<ConversaDeFora> lista,
                                OpcoesDaImportacao opcoes) {
    const SessaoDaConta& sessao = servicos.sessao;
    const Dono dono = Dono::agora(sessao);
    int escritas = 0;
    int feitas = 0;
    for (const ConversaDeFora& c : lista) {
        if (dono.mudou(sessao)) co_return escritas;
        if (co_await importarConversa(servicos, c)) ++escritas;
        ++feitas;
        if (opcoes.progresso) opcoes.progresso(feitas, static_cast<int>(lista.size()));
    }
    if (dono.mudou(sessao)) co_return escritas;
    Store& s = servicos::store();
    QStringList pastas;
    QStringList fontes;
    for (const ConversaDeFora& c : lista) {
        if (!pastas.contains(c.nomeDaFonte)) pastas << c.nomeDaFonte;
        if (!fontes.contains(c.fonte)) fontes << c.fonte;
    }
    // Stamped as made, as a folder the person makes: a name deleted before would otherwise be
    // taken for still deleted by the next workspace pass and dropped with its conversations' folder.
    co_await servicos.lista.acrescentarPastas(pastas);
    if (dono.mudou(sessao)) co_return escritas;
    if (opcoes.registrarFontes && s.sincronizarImportacoes() && !fontes.isEmpty()) {
        const QSet<QString> antes = s.fontesDeImportacaoSincronizadas();
        QStringList todas(antes.begin(), antes.end());
        todas << fontes;
        co_await s.setFontesDeImportacaoSincronizadas(todas);
    }
    if (dono.mudou(sessao)) co_return escritas;
    if (opcoes.atualizarTela) co_await servicos.lista.recarregarConversas();
    co_return escritas;
}

QCoro::Task<int> importarVarias(AppState& estado, QList<ConversaDeFora> lista, OpcoesDaImportacao opcoes) {
    const bool atualizar = opcoes.atualizarTela;
    const Dono dono = Dono::agora(estado.sessaoDaConta());
    const int escritas = co_await importarVarias(servicosDe(estado), std::move(lista), std::move(opcoes));
    // The list refreshed only when the account stayed.
    if (atualizar && !dono.mudou(estado.sessaoDaConta())) estado.notificar();
    co_return escritas;
}

QCoro::Task<int> sincronizarImportacoesExternas(AppState& estado) {
    Store& s = servicos::store();
    if (estado.lista().sincronizandoImportacoes() || !s.sincronizarImportacoes()) co_return 0;
    const QSet<QString> conjunto = s.fontesDeImportacaoSincronizadas();
    if (conjunto.isEmpty()) co_return 0;
    QStringList fontes(conjunto.begin(), conjunto.end());
    std::sort(fontes.begin(), fontes.end());
    estado.lista().definirSincronizandoImportacoes(true);
    const SessaoDaConta& sessao = estado.sessaoDaConta();
    const Dono dono = Dono::agora(sessao);
    int escritas = 0;
    try {
        for (const QString& fonte : fontes) {
            if (dono.mudou(sessao)) break;
            QList<ConversaDeFora> lidas = co_await estado.importador().ler(fonte);
            if (dono.mudou(sessao)) break;
            OpcoesDaImportacao opcoes;
            opcoes.atualizarTela = false;
            opcoes.registrarFontes = false;
            escritas += co_await importarVarias(estado, std::move(lidas), std::move(opcoes));
        }
        if (!dono.mudou(sessao) && escritas > 0) {
            co_await estado.lista().recarregarConversas();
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
