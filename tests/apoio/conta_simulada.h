#pragma once

// The one stateful stand-in of the account server, on top of ServidorSimulado. It keeps
// several accounts at once (the bearer key of each request decides which one speaks) and,
// for each family of paths under "/v1/zu", the state and the answers the account server
// gives: conversations with their revisions, files, the workspace, memories, share links,
// plans and the cloud SSH sessions; the business inbox (channel accounts, devices with
// their public keys, a queue of sealed events per account held by a long poll, reads,
// typing, sends, website chats and bot channels); shared prompt queues between one
// person's devices (pairings, bindings, key envelopes); teams with members, roles and
// invitations, their rooms and messages, and the one prompt queue of a shared AI room;
// companions and their routines.
//
// Failures are scripted per method and path (a status, a delay, a cut connection, an
// oversized or malformed body) ahead of the normal answer, in process or, for the program
// `lumora-conta-local`, through the control routes under "/_controle" with their own key.
// The state can be seeded from a file and kept in a folder across runs.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace apoio {

class ContaSimulada;

// One account of the stand-in.
struct Titular {
    QString id;
    QString email;
    QString nome;
    // The bearer key its requests carry.
    QString chave;
    QString foto;
};

// A scripted failure of one method and path ("*" matches any method; a path ending in "*"
// matches every path that begins with the rest).
struct Falha {
    // The status answered; 0 keeps the normal answer (with a delay, say).
    int status = 500;
    QByteArray corpo = R"({"error":{"message":"falha simulada"}})";
    // The answer waits this long on the system clock.
    qint64 atrasoMs = 0;
    // The connection closes without any answer.
    bool cortar = false;
    // A body of this many bytes that is no JSON document (a client must bound what it reads).
    qint64 gigante = 0;
    // A body that promises JSON and is not.
    bool malformado = false;
    // How many requests it takes.
    int vezes = 1;
};

// The business inbox of one account ("/v1/zu/mensagens"): the channel accounts it sees,
// the devices registered with their X25519 public keys and one queue of events that the
// poll seals for the asking device (X25519 + HKDF-SHA-256 + AES-256-GCM, as the server
// does). A poll with nothing queued is held `esperaDaFilaMs` on the system clock (the
// manual one in tests) and answers at once when an event arrives meanwhile. Items can be
// forged (sealed for another key), replayed, huge or malformed.
struct MensagensDaConta {
    static QString prefixo() { return QStringLiteral("/v1/zu/mensagens"); }
    // The server's own sealing of an event for a device's public key.
    static QString selar(const QByteArray& publicaDoAparelho, const QString& aparelho,
                         const QByteArray& claro);

    // A queued item: "id" and the event, sealed when delivered; or a raw item sent as it is.
    void enfileirar(qint64 id, const Json& evento);
    void enfileirarCru(const Json& item);
    // An item sealed for a key that is not the device's.
    void enfileirarForjado(qint64 id, const Json& evento);
    // An event the way a channel brings it: its id is the next of the queue, which it answers.
    qint64 chegar(const Json& evento);
    // Every request of this method and path (under the prefix) first gets these statuses.
    void falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                const QByteArray& corpo = R"({"error":{"message":"falha simulada"}})");
    QList<PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const;
    // A report of an operation in the state given, consistent with the record sent.
    Json relatorio(const QString& estado, const QString& operacao, const QString& conta,
                   const QString& conversa);

    // The account list answered at "/"; "papel" and friends as the server sends them.
    Json contas = Json::array();
    // "bridge_chatwoot_registro_necessario" while the asking device is not registered.
    bool pedirRegistro = false;
    // Device id -> base64url public key, as registered.
    QHash<QString, QString> aparelhos;
    // Confirmed ids, in order.
    QList<qint64> confirmados;
    // Items delivered by each poll stay queued until confirmed.
    QList<Json> fila;
    qint64 versao = 7;
    // "Who answers": account id -> conversation id -> {"nome", "estado", "ate"}, sent with
    // every batch; POST ".../respondendo" sets and clears the asking person's entries.
    Json presenca = Json::object();
    qint64 esperaDaFilaMs = 25'000;
    // Per account id: the answers of "/atribuicoes" and "/janelas".
    QHash<QString, Json> atribuicoes;
    QHash<QString, Json> janelas;
    // The "eventos" answered by "/site-conversas" per account id.
    QHash<QString, Json> eventosDoSite;
    // Bulk website-chat actions: each conversation's site state as the server keeps it
    // ("<account>|<conversation>" -> {"revisao", "arquivada", "excluida", "estado",
    // "etiquetas", "nao_lidas"}; a conversation not yet here starts at the revision a request
    // names), each operation's targets as they were before it (for "/site/conversas/desfazer"),
    // the seconds a deletion may be undone, and a scripted answer that replaces the server's own.
    QHash<QString, Json> estadosDoSite;
    QHash<QString, Json> operacoesDoSite;
    qint64 desfazerSegundosDoSite = 8;
    std::optional<Json> respostaDaAcaoSite;
    // One website-chat conversation's operations: the targets GET "/site/<key>/transferencias"
    // answers per account id ({"pessoas": []} when none), and every POST of
    // "/site/<key>/conversa/<id>" received, as {"conta", "conversa", "corpo"}.
    QHash<QString, Json> transferenciasDoSite;
    QList<Json> acoesDaConversaSite;
    // The "mensagem" answered by ".../texto" (its "id" given per send: "wamid.enviada<n>").
    int enviados = 0;
    // Every text, attachment and template sent, as {"conta", "conversa", "texto"|...}.
    QList<Json> envios;
    // Every internal note written (POST ".../nota"), as {"conta", "conversa", "nota"}: the
    // team's, never among `envios`.
    QList<Json> notas;
    // The bytes of each attachment received by ".../anexo", decoded, in order.
    QList<QByteArray> anexosRecebidos;
    // The "ok" answered by ".../reacao".
    bool reacaoOk = true;
    // Per account id: the answer of GET "/conta/{account}/modelos" (with or without "todos").
    QHash<QString, Json> modelos;
    // Media id -> the bytes GET "/conta/{account}/midia?id=" answers (404 for any other id).
    QHash<QString, QByteArray> midias;
    // A bridged website chat's send: the state the operation reaches ("confirmada",
    // "em_envio", "incerta" or "recusada"), and each operation's report as a consult gets it.
    QString estadoDaOperacao = QStringLiteral("confirmada");
    QHash<QString, Json> operacoes;
    // The helpdesk's message id a confirmed operation reports (its last part counts up).
    int confirmadasNaPonte = 0;
    // The answer of GET "/atendente" (404 when none).
    std::optional<Json> atendente;
    // The "aviso" answered by PUT ".../modo" (none: no notice).
    QString avisoDoModo;
    // An agent's tools: the connectors' tool lists GET ".../ferramentas" answers ({"slug",
    // "ferramentas"}), what each own server lists once connected (by address: {"ferramentas"}
    // or {"erro"}), the write tools released per own server id, and what a test run answers.
    Json catalogoDosConectores = Json::array();
    QHash<QString, Json> servidoresMcp;
    QHash<QString, QStringList> escritaDoMcp;
    Json respostaDoTeste = Json{{"acao", "responder"}, {"resposta", "Entregamos em 2 dias."}};
    // The attendant's messages report GET "/atendente/relatorio" answers, by its "dias" (the
    // entry "" for any other), and the bytes of its ".pdf" and ".csv" exports.
    QHash<QString, Json> relatoriosDoAtendente;
    QByteArray arquivoDoRelatorio = QByteArrayLiteral("%PDF-1.4 relatorio");
    // The customer-service snapshot of each inbox ("/atendimento/conta/{account}", 404 when
    // none), kept alike for everyone who sees the inbox; the attempt keys of the canned
    // replies and macros applied ("<account>|<conversation>|<key>": a repeated key is not
    // applied twice) and the consents recorded, in order.
    QHash<QString, Json> atendimento;
    QSet<QString> chavesAplicadas;
    int recursosAplicados = 0;
    QList<Json> consentimentos;
    // The settings page's side of that layer: the report GET ".../relatorio" answers per inbox,
    // the campaign recipients with opt-in per inbox ({"id", "nome"}), and the campaigns taken
    // ({"conta", "chave", "modelo", "idioma", "contatos"}), each attempt key once.
    QHash<QString, Json> relatoriosDoAtendimento;
    QHash<QString, Json> destinatarios;
    QList<Json> campanhas;
    // Reads marked by POST ".../lida": "<account>|<conversation>" -> the last message id.
    QHash<QString, QString> lidas;
    // Conversations followed by POST ".../acompanhar", as "<account>|<conversation>".
    QSet<QString> acompanhadas;
    // The people of each inbox, answered by GET "/conta/{account}/pessoas" ({"pessoas": …}).
    QHash<QString, Json> pessoas;
    // Website chats ("/site"): their whole configurations, in creation order, each with the
    // "id", "codigo", "previa_url", "logo" and "logo_url" the server makes.
    QList<Json> sites;
    // Per website chat id: the personal notification settings and the report.
    QHash<QString, Json> notificacoesDoSite;
    QHash<QString, Json> analyticsDoSite;
    // The "aviso_ia" a save of a website chat answers (none: no notice).
    QString avisoDaIaDoSite;
    // Bot channels ("/bots"): which channels are offered and the connected bot accounts.
    Json canaisDeBot = Json{{"line", true}, {"telegram", true}};
    QList<Json> bots;
    // Meta connections ("/meta"): "state" -> {"status", "codigo", "paginas", "error"}; the
    // status a new attempt reaches after its first poll, and the pages it then offers.
    QHash<QString, Json> conexoesMeta;
    QString estadoDaMeta = QStringLiteral("escolher");
    Json paginasDaMeta = Json::array();

    ContaSimulada* dono = nullptr;
    QString idDoTitular;

private:
    friend class ContaSimulada;
    Roteiro _lote(const PedidoGravado& p);
    void _tocar();
    std::shared_ptr<Comporta> _sino = std::make_shared<Comporta>();
    qint64 _proximoId = 1'000'000;
    int _proximoSite = 0;
};

// Shared prompt queues between one account's devices, under "/v1/zu": one queue per
// conversation under "/prompt-queues/{id}" with a revision raised by every accepted
// operation, the limit of waiting items, leases, payload versions (a payload the request
// announced as known is left out), operations applied once by "op_id", and the proof
// checked against the channel secret within a timestamp window. Conflicts can be forced.
// Also the set-up side: executor pairings (created, then accepted by their executor, which
// binds the conversation and creates its queue), bindings, the devices' queue public keys
// and the key envelopes one device delivers (signed with the pairing) for another.
struct FilasDePrompts {
    // Creates (or replaces) a conversation's queue; "revision" 0 unless given.
    void criar(const QString& conversaId, Json snapshot);
    Json& fila(const QString& conversaId) { return _filas[conversaId]; }
    // The queue is gone: its reads answer 404.
    void apagar(const QString& conversaId) { _filas.remove(conversaId); }
    // Appends an item as another device's addition would (raises the revision).
    void adicionarItem(const QString& conversaId, const QString& itemId,
                       const QString& estado = QStringLiteral("queued"));

    // The channel secret the proof is checked against; empty: not checked.
    QString segredo;
    // Accepted distance between a request's timestamp and this clock.
    qint64 janelaMs = 300'000;
    // The next operations answer "conflict" without being applied (the revision is raised
    // first, as if another device had changed the queue).
    int conflitosForcados = 0;
    // Operations applied, by "op_id" (a repeated op_id is not applied twice).
    QSet<QString> aplicadas;
    int operacoesAplicadas = 0;
    // Operations received (applied or not), by "action".
    QHash<QString, int> porAcao;
    // Heartbeats answer 503 (a server that cannot be reached for them).
    bool recusarPulsos = false;
    // Refusals of the proof or the timestamp.
    int recusadas = 0;
    // Every signed request must prove the secret of the pairing it names (and a queue
    // request the pairing its queue is bound to); `segredo`, when set, still wins.
    bool exigirProva = false;
    // What a queue created by an accepted pairing announces of its executor.
    QStringList requisitosSuportados{QStringLiteral("plan_readonly_v1")};
    // Seconds a new binding lasts, from this clock.
    qint64 validadeDoVinculoSeg = 3 * 86'400;
    // Pairings by id: {"conversation_id", "device_id", "secret", "state", "expires_at"}.
    QHash<QString, Json> pareamentos;
    // Bindings by conversation server id: {"pairing_id", "conversation_id", "executor_id",
    // "expires_at"}; "has_items", "has_work" and "paused" are computed from the queue.
    QHash<QString, Json> vinculos;
    // Registered queue keys by device id: {"device_id", "public_key", "public_key_digest"}.
    QHash<QString, Json> aparelhos;
    // Delivered envelopes as received (with their "op_id"), in order.
    QList<Json> envelopes;

private:
    friend class ContaSimulada;
    Roteiro _atender(const PedidoGravado& pedido, const QString& prefixo);
    Roteiro _atenderPareamento(const PedidoGravado& pedido, const QString& prefixo);
    Roteiro _atenderVinculo(const PedidoGravado& pedido, const QString& prefixo);
    Roteiro _atenderAparelhos(const PedidoGravado& pedido);
    Roteiro _atenderChaves(const PedidoGravado& pedido);
    // None when the signed request proves its pairing's secret; else the refusal.
    std::optional<Roteiro> _conferirProva(const PedidoGravado& pedido, const QString& conversaCanonica);
    Roteiro _operar(const QString& conversaId, const Json& op);
    Json _retratoPara(const QString& conversaId, const Json& conhecidas) const;
    QHash<QString, Json> _filas;
    // Lease of each running item, by conversation id + "|" + item id.
    QHash<QString, QString> _leases;
    int _proximoLease = 0;
};

// The account's outside connections ("/v1/zu/google", "/github", "/whatsapp", "/database",
// "/email", "/conectores"). A consent start answers `urlDaAutorizacao` (for a connector, with
// its slug after "?c="); the status of that provider then reads not connected for
// `consultasPendentes` more polls and connected after them, when the skills of the provider
// ("google_*", "github", "whatsapp", "database_read", "email_privado") turn "conectado" too.
// The typed credentials are kept as received, so a test sees what reached the server.
struct ConexoesDaConta {
    QString urlDaAutorizacao = QStringLiteral("https://contas.exemplo.test/autorizar");
    // Polls answered "not yet" after a start, per provider ("google", "github", "coexistencia",
    // or a connector's slug).
    QHash<QString, int> consultasPendentes;
    // The consents started and the polls each still waits for.
    QHash<QString, int> aguardando;
    // Granted scopes answered by GET "/google" once connected.
    QString escoposDoGoogle;
    // Connected: "google", "github", "database", "email".
    QSet<QString> conectados;
    // The WhatsApp numbers ({"phone_number_id", "nome", "pista"}) and the body each connect sent.
    QList<Json> numeros;
    // Coexistence: each start makes "estado-<n>"; its polls answer these status objects in
    // order (then {"status": "done", "result": {"modo": "coexistencia"}}).
    QList<Json> passosDaCoexistencia;
    QStringList estadosDaCoexistencia;
    // The database and mailbox bodies as received, in order.
    QList<Json> bancosRecebidos;
    QList<Json> emailsRecebidos;
    // Official connectors: {"slug", "nome", "descricao", "conectado"}, in the server's order.
    QList<Json> conectores;
    // Polls of a connector after its start, until it reads connected.
    QHash<QString, int> pendentesDoConector;
};

// What the stand-in keeps for each account: its conversations and their neighbours, its
// inbox, its devices' prompt queues and its companions.
struct DadosDaConta {
    // Adds or replaces a conversation (a server JSON object with "id", "revision",
    // "updated_at", "messages"…); "message_count" follows its messages when absent.
    void por(Json conversa);
    bool tem(const QString& id) const { return _conversas.contains(id); }
    Json& conversa(const QString& id) { return _conversas[id]; }
    QStringList idsDasConversas() const { return _conversas.keys(); }
    // Deletes a conversation as another device would; it is listed under "deleted".
    void apagar(const QString& id, qint64 deletedAt);
    // A stored file served at /library/files/{id}.
    void guardarArquivo(const QString& id, const QByteArray& bytes) { _arquivos.insert(id, bytes); }

    QHash<QString, QString> vinculos; // client id -> server id
    QList<Json> deletadas;
    Json espaco = Json::object();
    int salvamentosDoEspaco = 0;
    // The "uploaded" answers of PUT .../files and the media of PUT .../media.
    QList<Json> arquivosRecebidos;
    // The account's memories, in the order the server lists them ("id", "texto", "ativa",
    // "automatica", "origem", "revisao", "created_at", "updated_at"). POST adds one with
    // the next id ("m1", "m2", …); PATCH needs If-Match equal to its "revisao" (else 409),
    // and bumps it. With `memoriasParciais` the list says more pages follow.
    QList<Json> memorias;
    bool memoriasParciais = false;
    // The cloud SSH sessions answer of "/ssh-nuvem/sessoes" (outside "/v1/zu"); POST
    // "/ssh-nuvem/ligar" adds an open session ("estado" "ligada") and keeps its key under
    // `chavesDaNuvem`, POST "/ssh-nuvem/desligar" removes both (404 for an unknown id).
    Json sessoesDaNuvem = Json{{"data", Json::array()}};
    // The account vault's SSH keys by connection id, answered at "/ssh-nuvem/chave" (outside
    // "/v1/zu") for the query "conexao_id"; another id gets 404.
    QHash<QString, Json> chavesDaNuvem;
    // Conversations with an open share link.
    QSet<QString> compartilhadas;
    // Turn plans by "<conversation>|<message>" (server ids): {"texto", "estado", "executor",
    // "aprovacao_id", "revision"}, the revision being the SHA-256 hex of the text. A metadata
    // push with a "plano" part records the plan; PUT .../plano/{m} and POST .../aprovar need
    // "expected_revision" equal to the stored revision (else 409).
    QHash<QString, Json> planos;
    // The bodies of POST /plano/conversa and of the metadata pushes, in order.
    QList<Json> conversasDePlano;
    QList<Json> metadadosRecebidos;

    // The skills catalogue ("/v1/zu/skills"): the records in the server's order ("id", "nome",
    // "ligada", "disponivel", …). GET answers {"data": …}; POST {"id", "ligar"} switches one
    // that is "disponivel" (403 when not, 404 for an unknown id, 400 for another body) and
    // answers the whole catalogue again.
    QList<Json> habilidades;
    // POST /uso {"recurso"}: how many times each resource's use was counted.
    QHash<QString, int> usosDeRecurso;
    ConexoesDaConta conexoes;
    MensagensDaConta mensagens;
    FilasDePrompts filas;

    // The companions ("/v1/zu/sinapses"): the sinapse objects in the server's order, the
    // preferences {"revisao", "escolhida", "lista", "mascote"}, the reports waiting per
    // sinapse id and what each sinapse received of activity and of conversations (imported
    // items once per id; they also land in the account's conversation of their client id).
    QList<Json> sinapses;
    Json preferenciasDasSinapses = Json{{"revisao", 0}};
    bool relatoriosNoChat = false;
    QHash<QString, QList<Json>> relatorios;
    QHash<QString, QList<Json>> atividades;
    QHash<QString, QList<Json>> mensagensImportadas;
    QHash<QString, QStringList> rotinasPedidas; // sinapse id -> routine ids run "agora"

    // MCP events ("/v1/zu/mcp-eventos/…"): the preferences PUT per "conexao_slug" (GET answers
    // 204 for a connection with none), the subscriptions ({"id", "conexao_slug", "estado",
    // "tipos", "url", "segredo"}), and the scheduled reports ("/v1/zu/mcp-relatorios").
    QHash<QString, Json> preferenciasMcp;
    QList<Json> assinaturasMcp;
    QList<Json> relatoriosMcp;

protected:
    friend class ContaSimulada;
    QHash<QString, Json> _conversas;
    QHash<QString, QByteArray> _arquivos;
    int _proximoArquivo = 0;
    int _proximaMemoria = 0;
    int _proximaConversaDePlano = 0;
    int _proximaSinapse = 0;
    int _proximoEventoMcp = 0;
};

// Teams ("/v1/zu/equipe"), kept once for all accounts: teams with members, roles,
// permissions and invitations; rooms (channels, groups, direct conversations and AI rooms)
// with their messages, read marks, presence and per-person preferences; the one prompt
// queue of each AI room, whose turn goes to one request at a time and whose end is taken
// once; attachments by their SHA-256. Every change raises one sequence number; the long
// polls ("/caixa", "/sala/{id}", "/fila/{id}/vez") answer at once when something changed
// after their "desde", else hold up to their "espera" and answer when something changes.
struct EquipesDaSimulada {
    // Adds a team (its "id" 32 hex digits made when missing) with these members
    // ({"user_id", "papel"}); answers the id.
    QString criar(Json equipe, const QList<std::pair<QString, QString>>& membros);
    // Adds a room to a team ("tipo", "nome", and for a group, direct or AI room "membros":
    // the user ids in it; "toda_equipe" for the whole team); answers its id.
    QString criarSala(const QString& equipeId, Json sala, const QString& criadaPor);
    // A message in a room as its author would send it (no queue); answers its id.
    QString mensagemNaSala(const QString& salaId, const QString& autorId, const QString& texto,
                           const QString& tipo = QString());
    Json* equipe(const QString& id);
    Json* sala(const QString& id);
    QList<Json>& mensagensDe(const QString& salaId) { return mensagens[salaId]; }
    // The queue requests of a room, in order.
    QList<Json> filaDe(const QString& salaId) const;

    QMap<QString, Json> equipes;
    QStringList ordemDasEquipes;
    QMap<QString, Json> salas;
    QHash<QString, QList<Json>> mensagens;
    // Queue requests by id: {"id", "sala_id", "mensagem_id", "autor_id", "estado" ("na_fila",
    // "rodando", "concluido", "cancelado"), "resposta_id", "pulso_ms", "criado_em"}, in order.
    QList<Json> pedidos;
    // How many ends each queue request received (a repeated end is answered, not applied).
    QHash<QString, int> finsRecebidos;
    // Per "<user>|<room>": {"fixada", "silenciar_horas", "arquivada", "limpa_ate"}.
    QHash<QString, Json> preferencias;
    // Per room, per user: {"vista", "entregue"}.
    QHash<QString, Json> leituras;
    // Per room: {"<user>": {"digitando", "estado", "nome", "ate_ms"}}.
    QHash<QString, Json> presenca;
    // Per user: the user ids they blocked.
    QHash<QString, QStringList> bloqueados;
    // Attachments by SHA-256 hex.
    QHash<QString, QByteArray> anexos;
    // The media each queue request uploaded ("/fila/{id}/midia"): {"sha256", "tipo", "nome"}, in
    // order.
    QHash<QString, QList<Json>> midiasRecebidas;
    // People's and teams' photos by file name ("/foto/<name>"), PNG bytes.
    QHash<QString, QByteArray> fotos;
    // Reports of messages ("/mensagem/{id}/denunciar"), as received.
    QList<Json> denuncias;
    // Addresses an e-mail invitation is refused for (the mail server bounced them): 422.
    QStringList emailsRecusados;
    // Seconds a shared AI request may go without a pulse before its turn can be given again.
    qint64 validadeDaVezSeg = 90;
    // The most a long poll is held, whatever its "espera" asks (in milliseconds).
    qint64 esperaMaximaMs = 25'000;
    qint64 seq = 1;

    ContaSimulada* dono = nullptr;

    // Something changed: the sequence rises and every held long poll looks again.
    void mudou();
    // Whether the server answers this queue request of this room itself: the room runs in the
    // account's cloud ("onde" "nuvem") and the request was not sent to be answered by its
    // sender's desktop ("executor" "cliente"). Its turn then comes here, in the queue's order,
    // one at a time and never while the room is paused: the prompt is taken, an answer of the
    // team's AI written (`ContaSimulada::respostaDaCasa` and the prompt) and the request ends.
    static bool rodaNaNuvem(const Json& sala, const Json& pedido);
    // A new id of 32 hexadecimal digits, the same on every run for the same order of calls.
    QString novoId(const char* tipo);

private:
    friend class ContaSimulada;
    std::shared_ptr<Comporta> _sino = std::make_shared<Comporta>();
    int _proximoId = 0;
    // The cloud rooms' turns, looked at after each change (conta_simulada_nuvem.cpp).
    void _agendarNuvem();
    void _responderNaNuvem();
    bool _nuvemAgendada = false;
};

class ContaSimulada : public DadosDaConta {
public:
    // On a free port of 127.0.0.1 unless one is given.
    explicit ContaSimulada(quint16 porta = 0);
    ContaSimulada(const ContaSimulada&) = delete;
    ContaSimulada& operator=(const ContaSimulada&) = delete;

    // The base URL a sync provider profile carries ("http://127.0.0.1:<port>/v1").
    QString base() const { return servidor.url() + u"/v1"; }
    static QString prefixo() { return QStringLiteral("/v1/zu"); }

    // ---- Accounts
    // The first is the principal account, whose data is this object's own; requests whose
    // key names no account speak for it unless `exigirChave` is set (then they get 401).
    QList<Titular> titulares;
    bool exigirChave = false;
    // Adds an account (its data starts empty); answers it.
    Titular& adicionarTitular(Titular t);
    const Titular* titularPorEmail(const QString& email) const;
    const Titular* titularPorId(const QString& id) const;
    // The data of an account by id or e-mail (the principal's is this object).
    DadosDaConta* dadosDe(const QString& idOuEmail);
    // The account a request speaks for; none when its key names none and one is required.
    const Titular* titularDe(const PedidoGravado& p) const;

    // ---- Failures
    // Every request of this method and path first gets these statuses, in order.
    void falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                const QByteArray& corpo = R"({"error":{"message":"falha simulada"}})");
    void falharAssim(const QByteArray& metodo, const QString& caminho, const Falha& falha);
    // How many requests of this method reached this path.
    int pedidos(const QByteArray& metodo, const QString& caminho) const;

    // ---- How the server answers
    // A 409 of a revision-checked write states the current revision in its message.
    bool dizerRevisaoNoConflito = true;
    // The image records of "/media" carry their "size" (a server may leave it out).
    bool tamanhoNasImagens = true;
    int tamanhoDaPagina = 50;
    // Server time in seconds for updated_at and deleted_at of conversations.
    qint64 agoraSeg = 1'700'000'000;
    // An approval answers `idDeAprovacao` as "aprovacao_id"; `ajusteDaAprovacao` members then
    // replace those of the answer (a server that answers something else).
    QString idDeAprovacao = QStringLiteral("aprovacao.lumora_0001:teste");
    Json ajusteDaAprovacao = Json::object();
    // Without it a metadata push answers without "message_id".
    bool metadadosComId = true;
    // The models "/v1/models" lists, and the text of the house model's answers (the last
    // prompt follows it).
    QStringList modelosDaCasa{QStringLiteral("Lumora")};
    QString respostaDaCasa = QStringLiteral("Resposta da conta local:");
    // The message templates of each channel account, shared by everyone who sees it: what
    // "/conta/{account}/modelos" lists, creates and deletes when `MensagensDaConta::modelos`
    // scripts no answer for the account. Each as created, with "id" and "estado" "PENDING".
    QHash<QString, QList<Json>> modelosDasContas;

    // ---- Teams
    EquipesDaSimulada equipes;

    // ---- Control, seed and storage
    // The key of the control routes ("/_controle/…"); empty: they answer 404.
    QString chaveDeControle;
    // Replaces the accounts and every state by the seed's (format in conta_local/semente.json).
    void semear(const Json& semente);
    // The whole state as one JSON object, and back.
    Json retrato() const;
    void restaurar(const Json& retrato);
    // Keeps the state in this folder ("estado.json", written after every change); reads it
    // first when it is there. False when the folder cannot be used.
    bool guardarEm(const QString& pasta);
    // Called after every request that changed something.
    std::function<void()> aoMudar;

    ServidorSimulado servidor;

private:
    friend struct MensagensDaConta;
    friend struct EquipesDaSimulada;
    using Gerador = std::function<Roteiro(const PedidoGravado&)>;
    // Registers a route whose answer comes after the scripted failures; later routes win.
    void rotear(const QByteArray& metodo, const QString& caminho, Gerador gerar);
    // The same, for a route that speaks for an account: it is given that account's data.
    void rotearNaConta(const QByteArray& metodo, const QString& caminho,
                       std::function<Roteiro(const PedidoGravado&, const Titular&, DadosDaConta&)> gerar);
    std::optional<Roteiro> _falhaPara(const PedidoGravado& p, const QString& registrado);
    void _mudou(const PedidoGravado& p);
    // The ids of the agents and learnings the attendant routes make.
    int _proximoAgente = 0;

    void _rotasDasConversas();
    void _rotasDaNuvem();
    void _rotasDaCasa();
    void _rotasDasMensagens();
    void _rotasDosSites();
    void _rotasDasFilas();
    void _rotasDasEquipes();
    void _rotasDasSinapses();
    void _rotasDasConexoes();
    void _rotasDeControle();
    void _rotasDosEventosMcp();

    Roteiro _conversa(const PedidoGravado& p, DadosDaConta& d);
    Roteiro _resumoDaLista(const PedidoGravado& p, DadosDaConta& d);
    Roteiro _conflitoOuNada(const PedidoGravado& p, DadosDaConta& d, const QString& id);
    Roteiro _plano(const PedidoGravado& p, DadosDaConta& d, const QStringList& partes);
    Roteiro _mensagens(const PedidoGravado& p, const Titular& t, DadosDaConta& d);
    Roteiro _contaDasMensagens(const PedidoGravado& p, const Titular& t, MensagensDaConta& m);
    // An inbox's people ("/conta/{account}/pessoas…") and its rename (PATCH "/conta/{account}"):
    // who holds it with which role, the asker's teammates outside it, and the changes only an
    // owner or administrator may make (an administrator's own grant excepted).
    Json _pessoasDaCaixa(const QString& conta);
    Roteiro _equipeDaCaixa(const PedidoGravado& p, const Titular& t, const QString& conta,
                           const QStringList& resto);
    Roteiro _sites(const PedidoGravado& p, MensagensDaConta& m, const QStringList& partes);
    // A website chat as the asker reaches it: the inbox data of its owner and the asker's role
    // ("dono" for a chat of their own, else the role of their copy of "site:<id>"); no owner
    // when the asker does not see the chat.
    struct ChatAlcancado {
        MensagensDaConta* dono = nullptr;
        Json* chat = nullptr;
        QString papel;
    };
    ChatAlcancado _chatAlcancado(MensagensDaConta& m, const QString& id);
    Roteiro _acoesDoSite(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                         const QStringList& partes);
    // The attendant ("/atendente…") and the customer-service layer ("/atendimento/conta/…").
    Roteiro _atendente(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                       const QStringList& partes);
    Roteiro _atendimento(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                         const QStringList& partes);
    // The records, configuration, company, attachments catalogue and campaigns of an inbox's
    // customer-service layer, as its administrators change them.
    Roteiro _gestaoDoAtendimento(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                                 const QStringList& partes, const QString& papel);
    // Runs `fazer` on the inbox of everyone but `t` who sees the channel account.
    void _outrosQueVeem(const Titular& t, const QString& conta,
                        const std::function<void(MensagensDaConta&)>& fazer);
    Roteiro _modelosDaConta(const PedidoGravado& p, MensagensDaConta& m, const QString& conta,
                            const QString& acao);
    Roteiro _equipe(const PedidoGravado& p, const Titular& t);
    Roteiro _gestaoDaEquipe(const PedidoGravado& p, const Titular& t);
    Roteiro _sinapses(const PedidoGravado& p, const Titular& t, DadosDaConta& d);
    Roteiro _controle(const PedidoGravado& p);
    Roteiro _eventosMcp(const PedidoGravado& p, DadosDaConta& d);
    Roteiro _relatoriosMcp(const PedidoGravado& p, DadosDaConta& d);

    struct FalhaMarcada {
        QByteArray metodo;
        QString caminho;
        Falha falha;
    };
    QList<FalhaMarcada> _falhas;
    QHash<QString, std::shared_ptr<DadosDaConta>> _outras; // by account id
    QString _pastaDoEstado;
    QHash<QString, bool> _marcos;
    int _proximoModelo = 0;
};

// The path segments of a request after a prefix, each percent-decoded ("a%2Fb" is one
// segment "a/b"); the query is left out.
QStringList segmentosDepois(const PedidoGravado& p, const QString& prefixo);

} // namespace apoio
