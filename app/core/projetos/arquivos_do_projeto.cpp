#include "core/projetos/arquivos_do_projeto.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_locais.h"
#include "core/projetos/formato_texto.h"
#include "core/projetos/git_do_projeto.h"
#include "core/projetos/pasta_compartilhada.h"
#include "core/projetos/terminal_do_projeto.h"
#include "core/projetos/trecho_de_edicao.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace arquivos_do_projeto {

namespace {

ProjetosDoProcesso*& portaLigada() {
    static ProjetosDoProcesso* porta = nullptr;
    return porta;
}

// The program's project registry as the root has it at this moment.
Projetos& registroDoProcesso() {
    ProjetosDoProcesso* porta = portaLigada();
    if (!porta) throw std::logic_error("arquivos_do_projeto: no project registry wired");
    return porta->projetos();
}

// The settings store and the permission doors, as the host the project registry was made on
// answers them at this moment.
AnfitriaoDosProjetos& anfitriao() {
    return registroDoProcesso().anfitriao();
}

constexpr qint64 kMaiorLeitura = 409'600;
constexpr int kMaximoEncontrados = 200;
constexpr int kMaximoDePastas = 2'000;
constexpr qint64 kTempoDaBuscaMs = 20'000;
// The most of a paired device's file read whole (reads of a state, whole-file reads).
constexpr qint64 kMaiorArquivoDaRede = 256LL * 1024 * 1024;
// The start folder is depth 0; deeper server folders are not listed.
constexpr int kProfundidadeSftp = 12;

// A model's path resolved inside its project: never out of a local project's folder ("..",
// an absolute path elsewhere, a link or a link to nothing), and on a server inside the
// project's folder by the path's text.
QString noProjeto(const Zona& zona, const QString& caminho, const Projeto& alvo) {
    const QString resolvido = registroDoProcesso().resolver(zona, caminho, alvo, true);
    if (!alvo.remoto() && !alvo.naRede() && !nucleo::Cerca::contemReal(alvo.caminho, resolvido))
        throw ErroDeEstado(u"A operação precisa ficar dentro do projeto."_s);
    if ((alvo.remoto() || alvo.naRede()) &&
        !nucleo::Cerca::sob(alvo.caminho, resolvido, nucleo::grafiaDe(alvo.caminho)))
        throw ErroDeEstado(u"A operação precisa ficar dentro do projeto."_s);
    return resolvido;
}

// What a write (or removal) needs: for the model the door was asked already; for the
// program itself an authorised write scope covering the path, or the door set to allow.
// Inside a write scope the path must be covered by it.
void conferirEscrita(const Zona& zona, const QString& alvo, const Projeto& projeto, bool porIA,
                     const QString& recusa) {
    Permissoes& permissoes = anfitriao().permissoes();
    const QString identidade = projeto.identidadeNoCatalogo();
    if (!porIA && !permissoes.escritaDeArquivosAutorizada(zona, alvo, identidade)) throw ErroDeEstado(recusa);
    permissoes.validarEscopoDeEscrita(zona);
    permissoes.validarAlvoNoEscopoDeEscrita(zona, alvo, identidade);
}

const QString kMudouNaAprovacao = u"O arquivo mudou durante a aprovação. Nada foi gravado."_s;
const QString kGitProtegido = u"Por segurança, a IA não grava dentro da pasta .git do projeto."_s;
const QString kDentroDoProjeto = u"A operação precisa ficar dentro do projeto."_s;

// A folder where a file is to be written (interface thread).
QString pastaNoLugar(const QString& caminho) {
    return idioma::t(u"Já existe uma pasta com esse nome: {caminho}"_s).replace(u"{caminho}"_s, caminho);
}

enum class Operacao { leitura, escrita };

// Whether a path under the project root runs through a ".git" folder (any letter case: some
// file systems ignore it), or is the ".git" entry itself. A path outside the root is looked at
// whole; either separator counts, so a name is never taken for less than it could be.
bool passaPorGit(const QString& raiz, const QString& caminho) {
    QString relativo =
        nucleo::Cerca::abaixo(raiz.trimmed(), caminho, nucleo::grafiaDe(raiz)).value_or(caminho);
    relativo.replace(u'\\', u'/');
    for (const QString& parte : relativo.split(u'/', Qt::SkipEmptyParts))
        if (parte.compare(u".git"_s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The absolute path of a file operation after the project, door and fence checks.
QCoro::Task<QString> acessar(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA,
                             QString recusa, Operacao operacao, bool redeSuportada = false,
                             bool pelaPessoa = false) {
    Projetos& registro = registroDoProcesso();
    const std::optional<Projeto> alvo = registro.resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    const QString resolvido =
        porIA ? noProjeto(zona, caminho, *alvo) : registro.resolver(zona, caminho, alvo, false);
    Permissoes& permissoes = anfitriao().permissoes();
    if (porIA)
        co_await permissoes.exigir(zona, Capacidade::arquivos, resolvido);
    else if (permissoes.de(zona, Capacidade::arquivos) == Permissao::negar)
        throw ErroDeEstado(recusa);
    if (operacao == Operacao::escrita) conferirEscrita(zona, resolvido, *alvo, porIA || pelaPessoa, recusa);
    // The repository's own files (its config, hooks, filters) would run programs outside any
    // command approval at the next git call: a model never writes there.
    if (operacao == Operacao::escrita && porIA && passaPorGit(alvo->caminho, resolvido))
        throw ErroDeEstado(kGitProtegido);
    // A paired device's folder is reached only by the operations that go through its client
    // (the folder fence is this computer's folders).
    if (alvo->naRede()) {
        if (!redeSuportada || !PastaCompartilhada::de(alvo))
            throw ErroDeEstado(u"Sem ligação com o outro aparelho."_s);
        co_return resolvido;
    }
    if (!permissoes.dentroDaCerca(zona, resolvido))
        throw ErroDeEstado(u"Fora das pastas permitidas: "_s + resolvido);
    co_return resolvido;
}

// The SSH client an SSH project's files are reached through (the live terminal connected
// to its server); none for a local project.
std::shared_ptr<ClienteSsh> clienteDe(const Zona& zona, const std::optional<Projeto>& projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo || !alvo->remoto()) return nullptr;
    std::shared_ptr<ClienteSsh> cliente = terminal_do_projeto::clienteConectado(*alvo);
    if (!cliente) throw ErroDeEstado(u"Sem conexão com o servidor."_s);
    return cliente;
}

ClienteDaConversa& clienteDaConversa() {
    static ClienteDaConversa cliente;
    return cliente;
}

// The client a read goes through: the conversation's own channel to the project's server when
// the zone names a conversation that has one, else the live terminal connected there.
QCoro::Task<std::shared_ptr<ClienteSsh>> clienteDaLeitura(Zona zona, std::optional<Projeto> projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo || !alvo->remoto()) co_return std::shared_ptr<ClienteSsh>();
    const QString conversa = zona.conversa.value_or(QString()).trimmed();
    if (!conversa.isEmpty() && clienteDaConversa()) {
        const ClienteDaConversa pedir = clienteDaConversa();
        if (std::shared_ptr<ClienteSsh> proprio = co_await pedir(conversa, *alvo)) co_return proprio;
    }
    co_return clienteDe(zona, alvo);
}

// The client of a paired device's folder; none for any other project.
std::shared_ptr<PastaCompartilhada> redeDe(const Zona& zona, const std::optional<Projeto>& projeto) {
    return PastaCompartilhada::de(registroDoProcesso().resolverProjeto(zona, projeto));
}

// The folder every act on a project of this computer is fenced in; empty for a server's or a
// paired device's folder.
QString raizLocal(const Zona& zona, const std::optional<Projeto>& projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo || alvo->remoto() || alvo->naRede()) return {};
    return alvo->caminho.trimmed();
}

std::function<void(const QString&)>& ganchoAntesDoAto() {
    static std::function<void(const QString&)> gancho;
    return gancho;
}

// Where another writer could act between the checks and the act (the test seam).
void antesDoAto(const QString& alvo) {
    if (const auto& gancho = ganchoAntesDoAto()) gancho(alvo);
}

// A refusal of the fence at the moment of an act on this computer, in this facade's sentences.
[[noreturn]] void recusarLocal(const nucleo::ForaDaCerca& e, const QString& alvo) {
    switch (e.codigo()) {
    case nucleo::MotivoDaRecusa::fora:
    case nucleo::MotivoDaRecusa::link:
        throw ErroDeEstado(kDentroDoProjeto);
    case nucleo::MotivoDaRecusa::ausente:
        throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    default:
        throw ErroDeEstado(e.frase());
    }
}

// One act on a project of this computer (arquivos_locais), run on a worker with the fence made
// there, right after the test hook that stands for another writer between the checks and it.
// `recusa` turns a refusal of the fence into the caller's sentence (interface thread).
template <typename F>
auto agir(QString alvo, F ato, std::function<void(const nucleo::ForaDaCerca&)> recusa)
    -> QCoro::Task<std::invoke_result_t<F&>> {
    antesDoAto(alvo);
    auto trabalho = [ato = std::move(ato)](nucleo::Andamento&) mutable { return ato(); };
    try {
        co_return co_await nucleo::executar(std::move(trabalho));
    } catch (const nucleo::ForaDaCerca& e) {
        if (recusa) recusa(e);
        recusarLocal(e, alvo);
    } catch (const nucleo::LeituraExcedida&) {
        throw ErroDeEstado(u"O arquivo passa de 256 MiB; não o leio inteiro: "_s + alvo);
    } catch (const nucleo::FalhaDeLeitura& e) {
        throw ErroDeEstado(e.frase());
    }
}

// A path on an SSH project's server walked by the fence from the project's folder (every
// component looked at with lstat, links followed only while they stay inside, special files
// refused), right before it is read, written, renamed or removed: the real path to use. A
// path with nothing there is answered as it was written, for the caller's own "not found".
QCoro::Task<QString> naCercaDoServidor(Zona zona, std::optional<Projeto> projeto,
                                       std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                       nucleo::UsoRemoto uso) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    try {
        co_return co_await canal_sftp::resolverNaCerca(cliente, QDir::cleanPath(alvo->caminho.trimmed()),
                                                       caminho, uso);
    } catch (const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::ausente) co_return caminho;
        // For a write, the one entry that is no file is a folder in the file's place: said
        // so, as the local write says it.
        if (uso == nucleo::UsoRemoto::gravar && e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo)
            throw ErroDeEstado(pastaNoLugar(caminho));
        throw ErroDeEstado(e.frase());
    }
}

// Where a write on an SSH project's server lands, walked by the fence right before it. The
// model's path never ends on a link; any other writer's may end on one that stays inside the
// project, and the file it leads to is written, as a write here does.
QCoro::Task<QString> destinoNoServidor(Zona zona, std::optional<Projeto> projeto,
                                       std::shared_ptr<ClienteSsh> cliente, QString caminho, bool porIA) {
    if (porIA)
        co_return co_await naCercaDoServidor(zona, projeto, cliente, caminho, nucleo::UsoRemoto::gravar);
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    const QString raiz = QDir::cleanPath(alvo->caminho.trimmed());
    nucleo::MotivoDaRecusa motivo = nucleo::MotivoDaRecusa::sistema;
    QString frase;
    try {
        co_return co_await canal_sftp::resolverNaCerca(cliente, raiz, caminho, nucleo::UsoRemoto::gravar);
    } catch (const nucleo::ForaDaCerca& e) {
        motivo = e.codigo();
        frase = e.frase();
    }
    if (motivo == nucleo::MotivoDaRecusa::ausente) co_return caminho;
    if (motivo == nucleo::MotivoDaRecusa::naoEArquivo) throw ErroDeEstado(pastaNoLugar(caminho));
    if (motivo != nucleo::MotivoDaRecusa::eLink) throw ErroDeEstado(frase);
    co_return co_await naCercaDoServidor(zona, projeto, cliente, caminho, nucleo::UsoRemoto::ler);
}

const QString kArquivosBloqueados = u"Arquivos bloqueados. Libere em Ajustes → Permissões."_s;
const QString kEscreverBloqueado = u"Escrever em arquivo precisa de permissão liberada."_s;
const QString kRemoverBloqueado = u"Remover arquivo precisa de permissão liberada."_s;

// A local file's bytes, none when no file is there (or a folder is). A FIFO, socket or device
// is refused instead of waited on or replaced, and a file past the ceiling is an error.
QCoro::Task<std::optional<QByteArray>> bytesDe(QString raiz, QString caminho) {
    auto ler = [raiz, caminho] { return arquivos_locais::inteiro(raiz, caminho, kMaiorArquivoDaRede); };
    const std::function<void(const nucleo::ForaDaCerca&)> comum;
    co_return co_await agir(caminho, std::move(ler), comum);
}

void conferirEstado(const QString& caminho, const std::optional<QByteArray>& atual,
                    const std::optional<EstadoEsperado>& esperado) {
    if (!esperado) return;
    if (atual.has_value() != esperado->existia || (atual && esperado->bytes && *atual != *esperado->bytes))
        throw ArquivoMudou(kMudouNaAprovacao);
    Q_UNUSED(caminho)
}

// A folder in a file's place is said so; the rest as any act here.
QCoro::Task<> escrever(QString raiz, QString caminho, QByteArray bytes, ModosDaGravacao modos) {
    auto gravar = [raiz, caminho, bytes, modos] { arquivos_locais::gravar(raiz, caminho, bytes, modos); };
    const std::function<void(const nucleo::ForaDaCerca&)> recusa = [caminho](const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo) throw ErroDeEstado(pastaNoLugar(caminho));
    };
    co_await agir(caminho, std::move(gravar), recusa);
}

// The bytes of a file here (in the project's folder `raiz`), on the server or on the paired
// device; none when there is no file.
QCoro::Task<std::optional<QByteArray>> bytesEm(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                               std::shared_ptr<PastaCompartilhada> rede, QString raiz) {
    if (rede) {
        // A device that declares or streams more than any file a write works on is not read whole.
        try {
            co_return co_await rede->lerBytesSeExistir(caminho, kMaiorArquivoDaRede);
        } catch (const LimiteDeLeituraDaPasta&) {
            throw ErroDeEstado(u"O arquivo no outro aparelho passa de 256 MiB; não o leio inteiro: "_s +
                               caminho);
        }
    }
    if (!cliente) co_return co_await bytesDe(raiz, caminho);
    try {
        co_return co_await canal_sftp::lerInteiro(cliente, caminho, kMaiorArquivoDaRede);
    } catch (const nucleo::LeituraExcedida&) {
        throw ErroDeEstado(u"O arquivo no servidor passa de 256 MiB; não o leio inteiro: "_s + caminho);
    }
}

QCoro::Task<> escreverEm(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes,
                         std::shared_ptr<PastaCompartilhada> rede, ModosDaGravacao modos, QString raiz) {
    if (rede) {
        co_await rede->gravarBytes(caminho, bytes);
        co_return;
    }
    if (!cliente) {
        co_await escrever(raiz, caminho, bytes, modos);
        co_return;
    }
    co_await canal_sftp::gravar(cliente, caminho, bytes, modos.modoPosix, modos.modoPosixEsperado);
    // A server that reported success without the file being there wrote nothing.
    std::optional<bool> tipo;
    try {
        tipo = co_await canal_sftp::tipo(cliente, caminho);
    } catch (const ErroDeEstado&) {
        co_return;
    }
    if (!tipo)
        throw ErroDeEstado(u"A gravação não chegou ao destino: "_s + caminho +
                           u". O arquivo não está lá depois de gravar — nada foi criado."_s);
}

// The missing folders below an SSH project's folder on the way to `caminho`, made one level
// at a time from the top, the turn and the write scope checked around each: a turn stopped
// (or a scope that lapsed) midway makes no further level.
void conferirNivelRemoto(const Zona& zona) {
    ContextoDeEdicao::conferir(zona);
    anfitriao().permissoes().validarEscopoDeEscrita(zona);
}

QCoro::Task<> criarNiveisRemotos(Zona zona, std::shared_ptr<ClienteSsh> cliente, QString raiz,
                                 QString caminho) {
    if (!cliente) co_return;
    const QString base = QDir::cleanPath(raiz);
    const QString pasta = QFileInfo(QDir::cleanPath(caminho)).path();
    const std::optional<QString> sob = nucleo::Cerca::abaixo(base, pasta);
    if (!sob || *sob == u".") co_return;
    QString atual = base;
    const QStringList partes = sob->split(u'/', Qt::SkipEmptyParts);
    for (const QString& parte : partes) {
        atual += u'/' + parte;
        conferirNivelRemoto(zona);
        // Something there already (a file too: the write then fails on it) is not made again.
        const std::optional<bool> tipo = co_await canal_sftp::tipo(cliente, atual);
        if (tipo.has_value()) continue;
        conferirNivelRemoto(zona);
        co_await canal_sftp::criarPasta(cliente, atual);
        conferirNivelRemoto(zona);
    }
}

// What the entry itself is here (a link not followed); none when nothing is there.
std::optional<arquivos_locais::Tipo> tipoLocal(const QString& raiz, const QString& caminho) {
    try {
        return arquivos_locais::tipo(raiz, caminho);
    } catch (const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::naoEPasta) return std::nullopt;
        recusarLocal(e, caminho);
    }
}

// Whether the path is a folder (a link is not).
QCoro::Task<bool> ehPastaEm(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                            std::shared_ptr<PastaCompartilhada> rede, QString raiz) {
    if (rede) {
        // The device lists its entries as folders only when they are real folders.
        const QString limpo = QDir::cleanPath(caminho);
        const QString pai = QFileInfo(limpo).path();
        if (pai == limpo) co_return true;
        QList<ItemArquivo> itens;
        try {
            itens = co_await rede->listar(pai);
        } catch (const ErroDePasta&) {
            co_return false;
        }
        for (const ItemArquivo& i : itens)
            if (QDir::cleanPath(i.caminho) == limpo) co_return i.pasta;
        co_return false;
    }
    if (!cliente) co_return tipoLocal(raiz, caminho) == arquivos_locais::Tipo::pasta;
    const std::optional<bool> tipo = co_await canal_sftp::tipo(cliente, caminho);
    co_return tipo.value_or(false);
}

// Refuses a path that runs through a symbolic link here or on the server (every folder from
// the top); a paired device resolves links on its side.
QCoro::Task<> semLinksNoCaminho(std::shared_ptr<ClienteSsh> cliente, std::shared_ptr<PastaCompartilhada> rede,
                                QString caminho) {
    if (!rede && !cliente) projeto::conferirCaminhoSemLinks(caminho, std::nullopt);
    if (rede || !cliente) co_return;
    const bool link = co_await canal_sftp::passaPorLink(cliente, caminho);
    if (link) throw ErroDeEstado(u"Checkpoint bloqueado: caminho com link simbólico."_s);
}

// Whether the person was asked (and approved).
QCoro::Task<bool> aprovarSePedido(Zona zona, QString caminho, bool porIA, QString antes, QString depois) {
    ContextoDeEdicao::conferir(zona);
    if (!porIA || !anfitriao().store().aprovarAntesDeGravar()) co_return false;
    Q_UNUSED(antes)
    co_await anfitriao().permissoes().aprovarEdicao(zona, caminho, depois);
    co_return true;
}

} // namespace

void antesDoAtoParaTeste(std::function<void(const QString&)> gancho) {
    ganchoAntesDoAto() = std::move(gancho);
}

void ligarAoRegistro(ProjetosDoProcesso& porta) {
    portaLigada() = &porta;
}

void definirClienteDaConversa(ClienteDaConversa cliente) {
    clienteDaConversa() = std::move(cliente);
}

const QStringList& pastasIgnoradas() {
    static const QStringList nomes{
        u".git"_s,          u".dart_tool"_s,   u".gradle"_s,    u".idea"_s,
        u".next"_s,         u"build"_s,        u"dist"_s,       u"node_modules"_s,
        u"target"_s,        u".cache"_s,       u".npm"_s,       u".npm-global"_s,
        u".pub-cache"_s,    u".local"_s,       u".cargo"_s,     u".rustup"_s,
        u".nvm"_s,          u".venv"_s,        u"venv"_s,       u"__pycache__"_s,
        u"vendor"_s,        u"Pods"_s,         u".terraform"_s, u".lumora-snapshots"_s,
        u".lumora-trash"_s, u"site-packages"_s};
    return nomes;
}

bool pastaIgnorada(const QString& nome) {
    return pastasIgnoradas().contains(nome, Qt::CaseInsensitive);
}

QString regexDeGlob(const QString& glob) {
    QString g = glob;
    g.replace(u'\\', u'/');
    QString r;
    for (qsizetype i = 0; i < g.size(); ++i) {
        if (g.mid(i, 3) == u"**/") {
            r += u"(?:.*/)?"_s;
            i += 2;
        } else if (g.mid(i, 2) == u"**") {
            r += u".*"_s;
            ++i;
        } else if (g[i] == u'*') {
            r += u"[^/]*"_s;
        } else if (g[i] == u'?') {
            r += u"[^/]"_s;
        } else {
            r += QRegularExpression::escape(QString(g[i]));
        }
    }
    return u'^' + r + u'$';
}

QCoro::Task<bool> existe(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, porIA, kArquivosBloqueados, Operacao::leitura, true);
    if (const auto rede = redeDe(zona, projeto)) co_return co_await rede->existe(alvo);
    if (const auto cliente = co_await clienteDaLeitura(zona, projeto)) {
        const std::optional<bool> tipo = co_await canal_sftp::tipo(cliente, alvo);
        co_return tipo.has_value();
    }
    try {
        co_return arquivos_locais::existe(raizLocal(zona, projeto), alvo);
    } catch (const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::naoEPasta) co_return false;
        recusarLocal(e, alvo);
    }
}

QCoro::Task<QByteArray> lerBytes(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, porIA, kArquivosBloqueados, Operacao::leitura, true);
    const auto cliente = co_await clienteDaLeitura(zona, projeto);
    const QString lido =
        cliente && porIA ? co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::ler)
                         : alvo;
    const auto rede = redeDe(zona, projeto);
    const auto bytes = co_await bytesEm(cliente, lido, rede, raizLocal(zona, projeto));
    if (!bytes) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    co_return *bytes;
}

QCoro::Task<BytesLimitados> lerBytesAte(Zona zona, QString caminho, std::optional<Projeto> projeto,
                                        bool porIA, qint64 limite, bool naCercaDoProjeto) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, porIA, kArquivosBloqueados, Operacao::leitura, true);
    BytesLimitados r;
    if (const auto rede = redeDe(zona, projeto)) {
        // The device is asked for at most the limit: a larger file is cut off unread.
        try {
            const std::optional<QByteArray> lidos = co_await rede->lerBytesSeExistir(alvo, limite);
            if (!lidos) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
            r.bytes = *lidos;
            r.tamanho = lidos->size();
        } catch (const LimiteDeLeituraDaPasta&) {
            r.grandeDemais = true;
        }
        co_return r;
    }
    if (const auto cliente = co_await clienteDaLeitura(zona, projeto)) {
        const QString real =
            porIA || naCercaDoProjeto
                ? co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::ler)
                : alvo;
        // One byte past the limit tells a file that is too large without reading it all.
        const std::optional<QByteArray> lidos = co_await canal_sftp::ler(cliente, real, limite + 1);
        if (!lidos) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
        r.grandeDemais = lidos->size() > limite;
        if (!r.grandeDemais) r.bytes = *lidos;
        r.tamanho = r.grandeDemais ? std::nullopt : std::optional<qint64>(lidos->size());
        co_return r;
    }
    // The size is looked at before anything is read, and the reading is done on a worker. A
    // folder, FIFO or device is no file to read.
    auto lerLocal = [raiz = raizLocal(zona, projeto), alvo, limite] {
        return arquivos_locais::ate(raiz, alvo, limite);
    };
    const std::function<void(const nucleo::ForaDaCerca&)> recusa = [alvo](const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo ||
            e.codigo() == nucleo::MotivoDaRecusa::especial)
            throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    };
    co_return co_await agir(alvo, std::move(lerLocal), recusa);
}

namespace {
// The text of the first 400 KB (a leading byte-order mark left out), with a note when the
// file holds more.
QString textoLimitado(const QByteArray& bytes) {
    QByteArray corpo = bytes.left(kMaiorLeitura);
    if (corpo.startsWith("\xEF\xBB\xBF")) corpo.remove(0, 3);
    const QString texto = QString::fromUtf8(corpo);
    return bytes.size() > kMaiorLeitura ? texto + u"\n\n[... arquivo cortado em 400 KB ...]"_s : texto;
}
} // namespace

namespace {
TextoLido textoLidoDe(const QByteArray& bytes) {
    TextoLido r;
    QByteArray corpo = bytes.left(kMaiorLeitura);
    r.cortado = bytes.size() > kMaiorLeitura;
    r.marcaDeOrdem = corpo.startsWith("\xEF\xBB\xBF");
    if (r.marcaDeOrdem) corpo.remove(0, 3);
    r.binario = corpo.contains('\0');
    r.utf8Invalido = !QUtf8StringView(corpo).isValidUtf8();
    r.texto = textoLimitado(bytes);
    r.bytes = bytes;
    return r;
}
} // namespace

QCoro::Task<TextoLido> lerTexto(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA) {
    const QString recusa = u"Arquivos bloqueado. Libere em Ajustes → Permissões."_s;
    const QString alvo = co_await acessar(zona, caminho, projeto, porIA, recusa, Operacao::leitura, true);
    QByteArray bytes;
    if (const auto rede = redeDe(zona, projeto)) {
        try {
            bytes = co_await rede->lerInicio(alvo, kMaiorLeitura + 1);
        } catch (const ErroDePasta& e) {
            if (PastaCompartilhada::ehArquivoAusente(e))
                throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
            throw;
        }
    } else if (const auto cliente = co_await clienteDaLeitura(zona, projeto)) {
        // Links on the server are followed only while they stay inside the project.
        const QString real = co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::ler);
        const auto lidos = co_await canal_sftp::ler(cliente, real, kMaiorLeitura + 1);
        if (!lidos) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
        bytes = *lidos;
    } else {
        // Opened without waiting for a writer and read only when it is a regular file, at
        // most one byte past the cut, on a worker.
        auto lerLocal = [raiz = raizLocal(zona, projeto), alvo] {
            return arquivos_locais::inicio(raiz, alvo, kMaiorLeitura + 1);
        };
        const std::function<void(const nucleo::ForaDaCerca&)> recusa = [](const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo ||
                e.codigo() == nucleo::MotivoDaRecusa::especial)
                throw ErroDeEstado(u"Não é um arquivo comum"_s);
        };
        bytes = co_await agir(alvo, std::move(lerLocal), recusa);
    }
    co_return textoLidoDe(bytes);
}

QCoro::Task<QString> ler(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA) {
    const QString recusa = u"Arquivos bloqueado. Libere em Ajustes → Permissões."_s;
    const QString alvo = co_await acessar(zona, caminho, projeto, porIA, recusa, Operacao::leitura, true);
    QByteArray bytes;
    if (const auto rede = redeDe(zona, projeto)) {
        // One byte past the cut tells a longer file; the rest is never fetched.
        try {
            bytes = co_await rede->lerInicio(alvo, kMaiorLeitura + 1);
        } catch (const ErroDePasta& e) {
            if (PastaCompartilhada::ehArquivoAusente(e))
                throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
            throw;
        }
    } else if (const auto cliente = co_await clienteDaLeitura(zona, projeto)) {
        const qint64 limite = kMaiorLeitura + 1;
        const QString real =
            porIA ? co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::ler) : alvo;
        const auto lidos = co_await canal_sftp::ler(cliente, real, limite);
        if (!lidos) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
        bytes = *lidos;
    } else {
        // Read and decoded on a worker: a big file never holds the interface thread.
        auto lerLocal = [raiz = raizLocal(zona, projeto), alvo] {
            return textoLimitado(arquivos_locais::inicio(raiz, alvo, kMaiorLeitura + 1));
        };
        const std::function<void(const nucleo::ForaDaCerca&)> recusa = [alvo](const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo ||
                e.codigo() == nucleo::MotivoDaRecusa::especial)
                throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
        };
        co_return co_await agir(alvo, std::move(lerLocal), recusa);
    }
    co_return textoLimitado(bytes);
}

QCoro::Task<QList<ItemArquivo>> listar(Zona zona, QString pasta, std::optional<Projeto> projeto, bool porIA) {
    const QString alvo =
        co_await acessar(zona, pasta, projeto, porIA, kArquivosBloqueados, Operacao::leitura, true);
    QList<ItemArquivo> itens;
    const auto ordenar = [](QList<ItemArquivo>& lista) {
        std::sort(lista.begin(), lista.end(), [](const ItemArquivo& a, const ItemArquivo& b) {
            if (a.pasta != b.pasta) return a.pasta;
            return a.nome.toLower() < b.nome.toLower();
        });
    };
    if (const auto rede = redeDe(zona, projeto)) {
        try {
            itens = co_await rede->listar(alvo);
        } catch (const ErroDePasta& e) {
            if (e.mensagem().startsWith(u"O outro aparelho respondeu 500"_s))
                throw ErroDeEstado(u"Pasta não encontrada: "_s + alvo);
            throw;
        }
        // Only the folder's own entries, as the device named them.
        const QString base = QDir::cleanPath(alvo);
        itens.removeIf([&](const ItemArquivo& i) {
            return i.nome.isEmpty() || i.nome.contains(u'/') ||
                   QDir::cleanPath(i.caminho) != base + u'/' + i.nome;
        });
        ordenar(itens);
        co_return itens;
    }
    if (const auto cliente = co_await clienteDaLeitura(zona, projeto)) {
        const std::optional<bool> tipo = co_await canal_sftp::tipo(cliente, alvo);
        if (!tipo || !*tipo) throw ErroDeEstado(u"Pasta não encontrada: "_s + alvo);
        const QList<canal_sftp::ItemRemoto> remotos = co_await canal_sftp::listar(cliente, alvo);
        const QString base = alvo.endsWith(u'/') ? alvo : alvo + u'/';
        for (const canal_sftp::ItemRemoto& r : remotos)
            itens << ItemArquivo{r.nome, base + r.nome, r.pasta,
                                 r.pasta ? 0 : std::max<qint64>(0, r.tamanho)};
        ordenar(itens);
        co_return itens;
    }
    // Read on a worker (a folder of tens of thousands of entries never holds the interface
    // thread), the folder opened beneath the project's; a link is listed as what it is, never
    // followed.
    const QString raiz = raizLocal(zona, projeto);
    const QString aberta = QDir::cleanPath(alvo);
    // Named first (see core/base/gcc12.h).
    const auto leitura = [raiz, aberta, ordenar](nucleo::Andamento&) {
        QList<ItemArquivo> lidos = arquivos_locais::listar(raiz, aberta);
        ordenar(lidos);
        return lidos;
    };
    try {
        itens = co_await nucleo::executar(leitura);
    } catch (const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::ausente ||
            e.codigo() == nucleo::MotivoDaRecusa::naoEPasta ||
            e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo)
            throw ErroDeEstado(u"Pasta não encontrada: "_s + alvo);
        recusarLocal(e, alvo);
    }
    co_return itens;
}

QCoro::Task<QString> padraoParaArquivoNovo(Zona zona, QString caminho, std::optional<Projeto> projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (alvo && alvo->remoto() && projeto::caminhoPareceWindows(alvo->caminho))
        co_return formato_texto::kCrLf;
    const QString resolvido = registroDoProcesso().resolver(zona, caminho, alvo, true);
    if (projeto::caminhoPareceWindows(resolvido)) co_return formato_texto::kCrLf;
    const QString raiz = alvo ? alvo->caminho : QFileInfo(resolvido).absolutePath();
    formato_texto::Leitor leitor = [raiz](const QString& c) -> QCoro::Task<std::optional<QString>> {
        QByteArray b;
        try {
            b = nucleo::Cerca(raiz).ler(c, 1'048'576);
        } catch (const std::runtime_error&) {
            // Past the ceiling, a FIFO, nothing there: no sample of the project's line breaks.
            co_return std::nullopt;
        }
        if (b.contains('\0')) co_return std::nullopt;
        co_return QString::fromUtf8(b);
    };
    formato_texto::Listador listador = [raiz](const QString& p) -> QCoro::Task<QStringList> {
        QStringList r;
        try {
            for (const ItemArquivo& i : arquivos_locais::listar(raiz, p))
                if (!i.pasta && i.tamanho > 0) r << i.caminho;
        } catch (const std::runtime_error&) {
        }
        co_return r;
    };
    co_return co_await formato_texto::padraoDeQuebraDoProjeto(resolvido, leitor, raiz, listador);
}

QCoro::Task<> gravar(Zona zona, QString caminho, QString texto, std::optional<Projeto> projeto,
                     OpcoesDeGravacaoDoProjeto opcoes) {
    const QString alvo = co_await acessar(zona, caminho, projeto, opcoes.porIA, kEscreverBloqueado,
                                          Operacao::escrita, true, opcoes.pelaPessoa);
    const bool adaptar = opcoes.adaptarFormato.value_or(opcoes.porIA);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    // On a server, the path the fence walked is the one read and written.
    const QString noDisco =
        cliente ? co_await destinoNoServidor(zona, projeto, cliente, alvo, opcoes.porIA) : alvo;
    const std::optional<QByteArray> atual = co_await bytesEm(cliente, noDisco, rede, raiz);
    if (atual.has_value() == false && co_await ehPastaEm(cliente, noDisco, rede, raiz))
        throw ErroDeEstado(pastaNoLugar(alvo));
    conferirEstado(alvo, atual, opcoes.estadoEsperado);
    QString preparado = texto;
    QString anterior;
    if (atual)
        anterior = adaptar || opcoes.antesDeGravar ? formato_texto::decodificarTextoComBom(*atual)
                                                   : QString::fromUtf8(*atual);
    if (adaptar && atual) {
        preparado = formato_texto::formatarTexto(texto, anterior);
    } else if (adaptar) {
        const QString quebra = co_await padraoParaArquivoNovo(zona, caminho, projeto);
        preparado = formato_texto::formatarTexto(texto, std::nullopt, quebra);
    }
    if (opcoes.aoPrepararTexto) opcoes.aoPrepararTexto(preparado);
    const bool existia = atual.has_value();
    const QByteArray velhos = atual.value_or(QByteArray());
    if (opcoes.antesDeGravar) co_await opcoes.antesDeGravar(existia, velhos);
    // The state the change was prepared from: the file must still be so when it is swapped.
    const EstadoEsperado tomado{atual, atual.has_value()};
    const bool aprovado = co_await aprovarSePedido(zona, alvo, opcoes.porIA, anterior, preparado);
    ContextoDeEdicao::conferir(zona);
    // The file may have changed while the person looked at the approval, and the scope
    // that allowed the write may have ended.
    if (aprovado || adaptar || opcoes.estadoEsperado) {
        // The path as written, not the fence's real one (whose links inside the project are
        // already followed): a write over SSH goes through no link at all.
        co_await semLinksNoCaminho(cliente, rede, alvo);
        const std::optional<QByteArray> agora = co_await bytesEm(cliente, noDisco, rede, raiz);
        ContextoDeEdicao::conferir(zona);
        conferirEstado(alvo, agora, tomado);
        conferirEstado(alvo, agora, opcoes.estadoEsperado);
    }
    const Projeto projetoDoAlvo = *registroDoProcesso().resolverProjeto(zona, projeto);
    conferirEscrita(zona, alvo, projetoDoAlvo, opcoes.porIA || opcoes.pelaPessoa, kEscreverBloqueado);
    co_await criarNiveisRemotos(zona, cliente, projetoDoAlvo.caminho, noDisco);
    // Walked again right before the write: a link put in since refuses it.
    if (cliente) antesDoAto(alvo);
    if (cliente && co_await destinoNoServidor(zona, projeto, cliente, alvo, opcoes.porIA) != noDisco)
        throw ErroDeEstado(kMudouNaAprovacao);
    const ModosDaGravacao semModos;
    co_await escreverEm(cliente, noDisco, preparado.toUtf8(), rede, semModos, raiz);
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"gravado"_s);
}

QCoro::Task<> gravarBytes(Zona zona, QString caminho, QByteArray bytes, std::optional<Projeto> projeto,
                          bool porIA, ModosDaGravacao modos) {
    if (modos.modoPosix && (*modos.modoPosix < 0 || *modos.modoPosix > 0777))
        throw ErroDeArgumento(u"modoPosix"_s);
    const QString alvo =
        co_await acessar(zona, caminho, projeto, porIA, kEscreverBloqueado, Operacao::escrita, true);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    const bool comModos = modos.modoPosix || modos.modoPosixEsperado;
    // A paired device's protocol has no modes: they are never silently dropped there.
    if (comModos && rede) throw ErroDeArgumento(u"modoPosix"_s);
    // On a server, the path the fence walked is the one written.
    const QString noDisco = cliente ? co_await destinoNoServidor(zona, projeto, cliente, alvo, porIA) : alvo;
    if (co_await ehPastaEm(cliente, noDisco, rede, raiz)) throw ErroDeEstado(pastaNoLugar(alvo));
    ContextoDeEdicao::conferir(zona);
    const Projeto projetoDoAlvo = *registroDoProcesso().resolverProjeto(zona, projeto);
    conferirEscrita(zona, alvo, projetoDoAlvo, porIA, kEscreverBloqueado);
    co_await criarNiveisRemotos(zona, cliente, projetoDoAlvo.caminho, noDisco);
    // The turn and the write scope are checked again right before the swap.
    ContextoDeEdicao::conferir(zona);
    conferirEscrita(zona, alvo, projetoDoAlvo, porIA, kEscreverBloqueado);
    // Walked again right before the write: a link put in since refuses it.
    if (cliente) antesDoAto(alvo);
    if (cliente && co_await destinoNoServidor(zona, projeto, cliente, alvo, porIA) != noDisco)
        throw ErroDeEstado(kMudouNaAprovacao);
    co_await escreverEm(cliente, noDisco, bytes, rede, modos, raiz);
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"gravado"_s);
}

QCoro::Task<QByteArray> editarBytes(Zona zona, QString caminho,
                                    std::function<QCoro::Task<QByteArray>(QByteArray)> transformar,
                                    AntesDeMudar antesDeGravar, std::optional<Projeto> projeto) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, true, kArquivosBloqueados, Operacao::escrita, true);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    // On a server, the path the fence walked is the one read and written.
    const QString noDisco =
        cliente ? co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::gravar) : alvo;
    const std::optional<QByteArray> bytes = co_await bytesEm(cliente, noDisco, rede, raiz);
    if (!bytes) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    if (antesDeGravar) co_await antesDeGravar(true, *bytes);
    const QByteArray novos = co_await transformar(QByteArray(*bytes));
    co_await aprovarSePedido(zona, alvo, true, QString::fromUtf8(*bytes), QString::fromUtf8(novos));
    ContextoDeEdicao::conferir(zona);
    co_await semLinksNoCaminho(cliente, rede, alvo);
    // The file the transform saw is the one replaced.
    const std::optional<QByteArray> agora = co_await bytesEm(cliente, noDisco, rede, raiz);
    ContextoDeEdicao::conferir(zona);
    if (agora != bytes) throw ErroDeEstado(kMudouNaAprovacao);
    conferirEscrita(zona, alvo, *registroDoProcesso().resolverProjeto(zona, projeto), true,
                    kArquivosBloqueados);
    // Walked again right before the write: a link put in since refuses it.
    if (cliente &&
        co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::gravar) != noDisco)
        throw ErroDeEstado(kMudouNaAprovacao);
    const ModosDaGravacao semModos;
    co_await escreverEm(cliente, noDisco, novos, rede, semModos, raiz);
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"gravado"_s);
    co_return novos;
}

namespace {

// What of a path a structural change acts on: what it leads to (a new item's folder, a
// destination), or the entry itself (what is moved, renamed or trashed: a link goes itself and
// is never followed, so a link that leads outside or nowhere can go too).
enum class Alcance { destino, entrada };

// A path of a structural change (new folder, move) inside the local project and the fence,
// without a question: these changes need the door already open.
QString caminhoDeEstrutura(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto,
                           const QString& acao, Alcance alcance = Alcance::destino) {
    Projetos& registro = registroDoProcesso();
    const std::optional<Projeto> alvo = registro.resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    Permissoes& permissoes = anfitriao().permissoes();
    if (permissoes.de(zona, Capacidade::arquivos) != Permissao::permitir)
        throw ErroDeEstado(acao + u" precisa de permissão de arquivos liberada."_s);
    const QString resolvido = registro.resolver(zona, caminho, alvo, true);
    if (alvo->naRede() && !PastaCompartilhada::de(alvo))
        throw ErroDeEstado(u"Sem ligação com o outro aparelho."_s);
    // A server's paths are kept inside by their text here and by the link check below; a
    // paired device's by their text here and by the device, which resolves its links. Here the
    // entry itself is judged by its folder; the root itself is left to exigirForaDaRaiz.
    const bool pelaPasta =
        alcance == Alcance::entrada && QDir::cleanPath(resolvido) != QDir::cleanPath(alvo->caminho.trimmed());
    const QString conferido = pelaPasta ? QFileInfo(QDir::cleanPath(resolvido)).path() : resolvido;
    if (alvo->remoto() || alvo->naRede()
            ? !nucleo::Cerca::sob(alvo->caminho, resolvido, nucleo::grafiaDe(alvo->caminho))
            : !nucleo::Cerca::contemReal(alvo->caminho, conferido))
        throw ErroDeEstado(u"A operação precisa ficar dentro do projeto."_s);
    return resolvido;
}

// The project's own folder is never moved, renamed or trashed.
void exigirForaDaRaiz(const Zona& zona, const QString& resolvido, const std::optional<Projeto>& projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    bool raiz = QDir::cleanPath(resolvido) == QDir::cleanPath(alvo->caminho);
    if (!raiz && !alvo->remoto() && !alvo->naRede()) {
        // The entry itself: a link that leads to the root is not the root.
        const QString real = nucleo::caminhoReal(alvo->caminho);
        const QFileInfo entrada(QDir::cleanPath(resolvido));
        const QString pai = nucleo::caminhoReal(entrada.path());
        raiz = !real.isEmpty() && !pai.isEmpty() && QDir::cleanPath(pai + u'/' + entrada.fileName()) == real;
    }
    if (raiz) throw ErroDeEstado(u"A pasta raiz do projeto é protegida."_s);
}

// Whether anything (a link too) is at that path, here, on the server or on the paired device.
QCoro::Task<bool> existeNo(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                           std::shared_ptr<PastaCompartilhada> rede, QString raiz) {
    if (rede) co_return co_await rede->existe(caminho);
    if (!cliente) co_return tipoLocal(raiz, caminho).has_value();
    const std::optional<bool> tipo = co_await canal_sftp::tipo(cliente, caminho);
    co_return tipo.has_value();
}

// On a server a link below the project's folder could lead anywhere: such a path is refused.
QCoro::Task<> semLinkNoServidor(std::shared_ptr<ClienteSsh> cliente, Projeto projeto, QString caminho) {
    if (!cliente) co_return;
    const bool link = co_await canal_sftp::passaPorLinkAbaixoDe(cliente, projeto.caminho, caminho);
    if (link) throw ErroDeEstado(u"A operação precisa ficar dentro do projeto."_s);
}

} // namespace

namespace {

// The characters that hide or reorder what a person reads: line and paragraph separators, the
// bidirectional marks, embeddings, overrides and isolates, zero-width characters and the
// byte-order mark ("a\u202Etxt.exe" reads "aexe.txt").
bool invisivelEmNome(char32_t c) {
    switch (c) {
    case 0x061c: // arabic letter mark
    case 0x180e: // mongolian vowel separator
    case 0x200b: // zero width space
    case 0x200c: // zero width non-joiner
    case 0x200d: // zero width joiner
    case 0x200e: // left-to-right mark
    case 0x200f: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0x2060: // word joiner
    case 0xfeff: // byte-order mark
        return true;
    default:
        return (c >= 0x202a && c <= 0x202e) || (c >= 0x2061 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069);
    }
}

} // namespace

QString validarNome(const QString& nome) {
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty() || limpo == u"."_s || limpo == u".."_s)
        throw ErroDeEstado(u"Digite um nome válido."_s);
    for (const char32_t c : limpo.toUcs4()) {
        // C0 and C1 controls, DEL and both separators.
        if (c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f))
            throw ErroDeEstado(u"Use somente o nome, sem /, \\ ou caracteres de controle."_s);
        if (invisivelEmNome(c))
            throw ErroDeEstado(
                u"O nome tem caracteres invisíveis ou que mudam a ordem do texto, que não são aceitos."_s);
    }
    return limpo;
}

namespace {

// Where a new item named `nome` goes under `pai`, and the SSH client that reaches it (none
// for a local project), once every check before creating it passed: the name, the place, no
// link on the server's path, no item there already, the fence and the edit session.
struct NovoItem {
    QString alvo;
    std::shared_ptr<ClienteSsh> cliente;
    std::shared_ptr<PastaCompartilhada> rede;
    // The project's folder when it is this computer's.
    QString raiz;
};

QCoro::Task<NovoItem> conferirNovoItem(Zona zona, QString pai, QString nome, std::optional<Projeto> projeto,
                                       QString acao) {
    const QString base = caminhoDeEstrutura(zona, pai, projeto, acao);
    NovoItem novo{QDir::cleanPath(base + u'/' + validarNome(nome)), clienteDe(zona, projeto),
                  redeDe(zona, projeto), raizLocal(zona, projeto)};
    co_await semLinkNoServidor(novo.cliente, *registroDoProcesso().resolverProjeto(zona, projeto), novo.alvo);
    const bool existe = co_await existeNo(novo.cliente, novo.alvo, novo.rede, novo.raiz);
    if (existe) throw ErroDeEstado(u"Já existe um item com esse nome."_s);
    // The folder fence is this computer's folders.
    if (!novo.rede && !anfitriao().permissoes().dentroDaCerca(zona, novo.alvo))
        throw ErroDeEstado(u"Fora das pastas permitidas: "_s + novo.alvo);
    ContextoDeEdicao::conferir(zona);
    co_return novo;
}

} // namespace

QCoro::Task<QString> criarPasta(Zona zona, QString pai, QString nome, std::optional<Projeto> projeto) {
    const NovoItem novo = co_await conferirNovoItem(zona, pai, nome, projeto, u"Criar pasta"_s);
    const QString& alvo = novo.alvo;
    const auto& cliente = novo.cliente;
    if (novo.rede) {
        co_await novo.rede->criarPasta(alvo);
    } else if (cliente) {
        // Walked by the fence right before it is made: a link put in on the way since the
        // checks refuses it.
        antesDoAto(alvo);
        const QString real =
            co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::gravar);
        co_await canal_sftp::criarPasta(cliente, real);
    } else {
        auto criar = [raiz = novo.raiz, alvo] { arquivos_locais::criarPastas(raiz, alvo); };
        const std::function<void(const nucleo::ForaDaCerca&)> recusa = [alvo](const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::jaExiste ||
                e.codigo() == nucleo::MotivoDaRecusa::naoEPasta)
                throw ErroDeEstado(u"Já existe um item com esse nome."_s);
        };
        co_await agir(alvo, std::move(criar), recusa);
    }
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"criado"_s);
    co_return alvo;
}

QCoro::Task<QString> criarArquivo(Zona zona, QString pai, QString nome, std::optional<Projeto> projeto) {
    const NovoItem novo = co_await conferirNovoItem(zona, pai, nome, projeto, u"Criar arquivo"_s);
    const QString& alvo = novo.alvo;
    const auto& cliente = novo.cliente;
    // Exclusive: a file that appeared meanwhile is never truncated; missing folders are not made.
    if (novo.rede) {
        co_await novo.rede->criarArquivo(alvo);
    } else if (cliente) {
        antesDoAto(alvo);
        const QString real =
            co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::gravar);
        co_await canal_sftp::criarArquivo(cliente, real);
    } else {
        auto criar = [raiz = novo.raiz, alvo] { arquivos_locais::criarArquivo(raiz, alvo); };
        const std::function<void(const nucleo::ForaDaCerca&)> recusa = [alvo](const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::jaExiste)
                throw ErroDeEstado(u"Já existe um item com esse nome."_s);
            if (e.codigo() != nucleo::MotivoDaRecusa::fora && e.codigo() != nucleo::MotivoDaRecusa::link)
                throw ErroDeEstado(u"Não consegui criar o arquivo "_s + alvo + u": "_s + e.frase());
        };
        co_await agir(alvo, std::move(criar), recusa);
    }
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"criado"_s);
    co_return alvo;
}

QCoro::Task<QString> mover(Zona zona, QString origem, bool ehPasta, QString destino,
                           std::optional<Projeto> projeto) {
    const QString de = caminhoDeEstrutura(zona, origem, projeto, u"Mover item"_s, Alcance::entrada);
    const QString para = caminhoDeEstrutura(zona, destino, projeto, u"Mover item"_s);
    exigirForaDaRaiz(zona, de, projeto);
    exigirForaDaRaiz(zona, para, projeto);
    if (de == para) co_return de;
    if (ehPasta && nucleo::Cerca::sob(de, para, nucleo::grafiaDe(de)))
        throw ErroDeEstado(u"Uma pasta não pode ser movida para dentro dela mesma."_s);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    const Projeto alvo = *registroDoProcesso().resolverProjeto(zona, projeto);
    co_await semLinkNoServidor(cliente, alvo, QFileInfo(de).path());
    co_await semLinkNoServidor(cliente, alvo, QFileInfo(para).path());
    const bool haOrigem = co_await existeNo(cliente, de, rede, raiz);
    if (!haOrigem) throw ErroDeEstado(u"O item não existe mais. Recarregue o projeto."_s);
    const bool haDestino = co_await existeNo(cliente, para, rede, raiz);
    if (haDestino) throw ErroDeEstado(u"Já existe um item com esse nome no destino."_s);
    const QString pastaDoDestino = QFileInfo(para).path();
    const bool temPasta = co_await ehPastaEm(cliente, pastaDoDestino, rede, raiz);
    if (!temPasta) throw ErroDeEstado(u"A pasta de destino não existe mais."_s);
    Permissoes& permissoes = anfitriao().permissoes();
    // The entry itself is where its folder is: a link is moved, never followed.
    if (!rede &&
        (!permissoes.dentroDaCerca(zona, QFileInfo(de).path()) || !permissoes.dentroDaCerca(zona, para)))
        throw ErroDeEstado(u"A operação saiu das pastas permitidas."_s);
    ContextoDeEdicao::conferir(zona);
    if (rede)
        co_await rede->mover(de, para);
    else if (cliente) {
        // Both ends walked by the fence right before the rename: the entry itself moves, and
        // nothing on either way leads out of the project.
        antesDoAto(de);
        const QString real =
            co_await naCercaDoServidor(zona, projeto, cliente, de, nucleo::UsoRemoto::trocar);
        const QString novo =
            co_await naCercaDoServidor(zona, projeto, cliente, para, nucleo::UsoRemoto::gravar);
        co_await canal_sftp::renomear(cliente, real, novo);
    } else {
        // Both ends opened beneath the project's folder at the rename: the entry itself
        // moves, never over another.
        auto renomear = [raiz, de, para] { arquivos_locais::renomear(raiz, de, para); };
        const std::function<void(const nucleo::ForaDaCerca&)> recusa = [](const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::jaExiste)
                throw ErroDeEstado(u"Já existe um item com esse nome no destino."_s);
            if (e.codigo() == nucleo::MotivoDaRecusa::ausente)
                throw ErroDeEstado(u"O item não existe mais. Recarregue o projeto."_s);
        };
        co_await agir(de, std::move(renomear), recusa);
    }
    co_await permissoes.anotar(zona, Capacidade::arquivos, de + u" → "_s + para, u"movido"_s);
    co_return para;
}

QCoro::Task<QString> renomear(Zona zona, QString caminho, bool ehPasta, QString nome,
                              std::optional<Projeto> projeto) {
    const QString de = caminhoDeEstrutura(zona, caminho, projeto, u"Mover item"_s, Alcance::entrada);
    exigirForaDaRaiz(zona, de, projeto);
    co_return co_await mover(zona, de, ehPasta, QFileInfo(de).path() + u'/' + validarNome(nome), projeto);
}

namespace {

// Whether a name whose `datado` match starts with microseconds dates it more than
// kDiasNaLixeira days before `agoraUs`; a name that does not match is never old.
bool vencido(const QRegularExpression& datado, const QString& nome, qint64 agoraUs) {
    constexpr qint64 kPrazoUs = kDiasNaLixeira * 24 * 3600 * 1'000'000;
    const QRegularExpressionMatch m = datado.match(nome);
    return m.hasMatch() && agoraUs - m.captured(1).toLongLong() > kPrazoUs;
}

// A trashed item's "<microseconds>-" name.
bool vencidoNaLixeira(const QString& nome, qint64 agoraUs) {
    static const QRegularExpression datado(u"^([0-9]{1,18})-."_s);
    return vencido(datado, nome, agoraUs);
}

// Removes from the folder `nome` directly under `raiz`, a real folder and no link, the entries
// `velho` says are old, each through the fence on `raiz` (a folder whole, a link itself, never
// followed). The names removed, sorted.
QStringList removerVencidos(const QString& raiz, const QString& nome,
                            const std::function<bool(const QString&)>& velho, const QString& rotulo) {
    const auto aoFalhar = [rotulo](const QString& item, const QString& erro) {
        depuracao::escrever(u"["_s + rotulo + u"] nao consegui remover "_s + item + u": "_s + erro);
    };
    const auto antesDeRemover = [raiz, nome](const QString& item) {
        antesDoAto(QDir::cleanPath(raiz + u'/' + nome + u'/' + item));
    };
    try {
        return arquivos_locais::removerDaPasta(raiz, nome, velho, aoFalhar, antesDeRemover);
    } catch (const nucleo::ForaDaCerca& e) {
        // A project folder that is gone has nothing to empty.
        if (e.codigo() != nucleo::MotivoDaRecusa::raizIndisponivel)
            aoFalhar(nome, QString::fromUtf8(e.what()));
        return {};
    }
}

// The trash of an SSH project or of a paired device's folder, emptied of its old items once
// an item went in (the trash was checked to be a real folder of the project just before).
// On the server an old folder goes whole and a link goes itself; the device removes files
// only (its protocol never removes a folder), so old folders stay there. A failure is noted
// and never fails the trashing that came before.
QCoro::Task<> limparLixeiraDistante(std::shared_ptr<ClienteSsh> cliente,
                                    std::shared_ptr<PastaCompartilhada> rede, QString lixeira,
                                    qint64 agoraUs) {
    try {
        if (rede) {
            const QList<ItemArquivo> itens = co_await rede->listar(lixeira);
            for (const ItemArquivo& i : itens) {
                const QString nome = QFileInfo(QDir::cleanPath(i.caminho)).fileName();
                if (i.pasta || !vencidoNaLixeira(nome, agoraUs)) continue;
                co_await rede->remover(lixeira + u'/' + nome);
            }
        } else if (cliente) {
            const QList<canal_sftp::ItemRemoto> itens = co_await canal_sftp::listar(cliente, lixeira);
            for (const canal_sftp::ItemRemoto& i : itens) {
                if (i.nome.contains(u'/') || !vencidoNaLixeira(i.nome, agoraUs)) continue;
                co_await canal_sftp::removerArvore(cliente, lixeira + u'/' + i.nome);
            }
        }
    } catch (const ErroDeEstado& e) {
        depuracao::escrever(u"[lixeira] nao consegui esvaziar "_s + lixeira + u": "_s + e.mensagem());
    } catch (const std::exception& e) {
        depuracao::escrever(u"[lixeira] nao consegui esvaziar "_s + lixeira + u": "_s +
                            QString::fromUtf8(e.what()));
    }
}

} // namespace

QCoro::Task<QString> moverParaLixeira(Zona zona, QString caminho, bool ehPasta,
                                      std::optional<Projeto> projeto) {
    const QString de = caminhoDeEstrutura(zona, caminho, projeto, u"Excluir item"_s, Alcance::entrada);
    exigirForaDaRaiz(zona, de, projeto);
    const Projeto alvo = *registroDoProcesso().resolverProjeto(zona, projeto);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString lixeira = QDir::cleanPath(alvo.caminho + u"/.lumora-trash"_s);
    // A trash that is a link or a file is not used; trashing the trash itself is a move into
    // itself, which `mover` refuses.
    co_await semLinkNoServidor(cliente, alvo, lixeira);
    const QString raiz = raizLocal(zona, projeto);
    const bool haLixeira = co_await ehPastaEm(cliente, lixeira, rede, raiz);
    if (!haLixeira) {
        const bool ocupada = co_await existeNo(cliente, lixeira, rede, raiz);
        if (ocupada) throw ErroDeEstado(u"Já existe um item com esse nome no destino."_s);
        ContextoDeEdicao::conferir(zona);
        if (rede) {
            co_await rede->criarPasta(lixeira);
        } else if (cliente) {
            co_await canal_sftp::criarPasta(cliente, lixeira);
        } else {
            auto criar = [raiz, lixeira] { arquivos_locais::criarPastas(raiz, lixeira); };
            const std::function<void(const nucleo::ForaDaCerca&)> comum;
            co_await agir(lixeira, std::move(criar), comum);
        }
    }
    // A project in a git repository keeps the trash out of its commits before anything goes in
    // (a paired folder's own device does it for its share).
    if (cliente)
        co_await git_do_projeto::deixarLixeiraForaDoGit(cliente, alvo.caminho);
    else if (!rede)
        co_await git_do_projeto::deixarLixeiraForaDoGit(alvo.caminho);
    const QString nome = QFileInfo(de).fileName();
    QString destino = lixeira + u'/' + QString::number(relogio::agoraUs()) + u'-' + nome;
    for (int n = 1;; ++n) {
        const bool tomado = co_await existeNo(cliente, destino, rede, raiz);
        if (!tomado) break;
        destino =
            lixeira + u'/' + QString::number(relogio::agoraUs()) + u'-' + QString::number(n) + u'-' + nome;
    }
    const QString movido = co_await mover(zona, de, ehPasta, destino, projeto);
    if (!cliente && !rede)
        limparLixeira(alvo.caminho, relogio::agoraUs());
    else
        co_await limparLixeiraDistante(cliente, rede, lixeira, relogio::agoraUs());
    co_return movido;
}

QStringList limparLixeira(const QString& raizDoProjeto, qint64 agoraUs) {
    const QString raiz = raizDoProjeto.trimmed();
    if (raiz.isEmpty()) return {};
    // The trash, directly in the project's folder and itself a real folder (no link), is
    // emptied through the fence on the project's folder.
    return removerVencidos(
        raiz, u".lumora-trash"_s, [agoraUs](const QString& nome) { return vencidoNaLixeira(nome, agoraUs); },
        u"lixeira"_s);
}

QStringList limparBackupsDeConflito(const QString& pasta, qint64 agoraUs) {
    const QString limpa = QDir::cleanPath(pasta.trimmed());
    if (limpa.isEmpty() || !limpa.startsWith(u'/') || limpa == u"/") return {};
    static const QRegularExpression datado(u"^([0-9]{1,18})$"_s);
    // Fenced on the folder above it, so the backups folder itself is never a link followed.
    const QFileInfo info(limpa);
    return removerVencidos(
        info.path(), info.fileName(),
        [agoraUs](const QString& nome) { return vencido(datado, nome, agoraUs); }, u"conflitos"_s);
}

QCoro::Task<EdicaoFeita> editar(Zona zona, QString caminho, QString antigo, QString novo,
                                AntesDeMudar antesDeGravar, std::optional<Projeto> projeto, bool todas) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, true, kArquivosBloqueados, Operacao::escrita, true);
    if (antigo.isEmpty()) throw ErroDeEstado(u"O trecho a trocar não pode ser vazio."_s);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    const auto bytes = co_await bytesEm(cliente, alvo, rede, raiz);
    if (!bytes) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    const QString texto = formato_texto::decodificarTextoComBom(*bytes);
    const auto trecho = trecho_de_edicao::localizarTrechoDeEdicao(texto, antigo, novo);
    if (trecho.quantidade() == 0) throw ErroDeEstado(u"Não achei esse trecho no arquivo. "_s + trecho.dica);
    if (trecho.quantidade() > 1 && !todas)
        throw ErroDeEstado(
            u"Achei "_s + QString::number(trecho.quantidade()) +
            u" ocorrências desse trecho — me dê mais contexto em volta (linhas antes e depois) para "
            u"eu saber qual trocar, ou use substituir_todas: true se a ideia é trocar todas."_s);
    const QString conteudo = trecho_de_edicao::aplicar(texto, trecho, todas);
    if (antesDeGravar) co_await antesDeGravar(true, *bytes);
    co_await aprovarSePedido(zona, alvo, true, texto, conteudo);
    ContextoDeEdicao::conferir(zona);
    co_await semLinksNoCaminho(cliente, rede, alvo);
    const auto agora = co_await bytesEm(cliente, alvo, rede, raiz);
    if (agora != bytes) throw ErroDeEstado(kMudouNaAprovacao);
    conferirEscrita(zona, alvo, *registroDoProcesso().resolverProjeto(zona, projeto), true,
                    kArquivosBloqueados);
    const ModosDaGravacao semModos;
    co_await escreverEm(cliente, alvo, conteudo.toUtf8(), rede, semModos, raiz);
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"gravado"_s);
    co_return EdicaoFeita{conteudo, trecho.tirouNumeracao, todas ? int(trecho.quantidade()) : 1};
}

QCoro::Task<> remover(Zona zona, QString caminho, std::optional<Projeto> projeto, AntesDeMudar antesDeRemover,
                      std::optional<EstadoEsperado> estadoEsperado, bool porIA) {
    const QString alvo =
        co_await acessar(zona, caminho, projeto, porIA, kRemoverBloqueado, Operacao::escrita, true);
    const auto cliente = clienteDe(zona, projeto);
    const auto rede = redeDe(zona, projeto);
    const QString raiz = raizLocal(zona, projeto);
    // A link is refused like a folder: removing it would record its target's bytes as the
    // removed file's, and undo would then write a file where a link was.
    // On a server the entry itself is walked to by the fence (its folders' links followed only
    // while inside), and a link there is refused as it is here.
    const QString noDisco =
        cliente && porIA ? co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::trocar)
                         : alvo;
    bool link = !cliente && !rede && tipoLocal(raiz, alvo) == arquivos_locais::Tipo::link;
    if (cliente) {
        const std::optional<canal_sftp::AtributosRemotos> a =
            co_await canal_sftp::atributos(cliente, noDisco);
        link = a && a->link;
    }
    const bool pasta = co_await ehPastaEm(cliente, noDisco, rede, raiz);
    if (pasta || link) throw ErroDeEstado(u"Só é seguro remover arquivos, não pastas: "_s + alvo);
    const auto atual = co_await bytesEm(cliente, noDisco, rede, raiz);
    conferirEstado(alvo, atual, estadoEsperado);
    if (!atual) throw ErroDeEstado(u"Arquivo não encontrado: "_s + alvo);
    const QByteArray velhos = atual.value_or(QByteArray());
    if (antesDeRemover) co_await antesDeRemover(true, velhos);
    const QString textoVelho = QString::fromUtf8(velhos);
    const QString vazio;
    co_await aprovarSePedido(zona, alvo, porIA, textoVelho, vazio);
    ContextoDeEdicao::conferir(zona);
    conferirEscrita(zona, alvo, *registroDoProcesso().resolverProjeto(zona, projeto), porIA,
                    kRemoverBloqueado);
    if (rede)
        co_await rede->remover(alvo);
    else if (cliente) {
        // Walked again right before the removal: a link put in since refuses it.
        if (porIA &&
            co_await naCercaDoServidor(zona, projeto, cliente, alvo, nucleo::UsoRemoto::trocar) != noDisco)
            throw ErroDeEstado(kMudouNaAprovacao);
        co_await canal_sftp::remover(cliente, noDisco);
    } else {
        // The entry itself, its folder opened beneath the project's at the removal.
        auto apagar = [raiz, alvo] { arquivos_locais::remover(raiz, alvo); };
        const std::function<void(const nucleo::ForaDaCerca&)> comum;
        co_await agir(alvo, std::move(apagar), comum);
    }
    co_await anfitriao().permissoes().anotar(zona, Capacidade::arquivos, alvo, u"removido"_s);
}

QString confinar(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto) {
    const std::optional<Projeto> alvo = registroDoProcesso().resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    const QString resolvido = noProjeto(zona, caminho, *alvo);
    if (!alvo->naRede() && !anfitriao().permissoes().dentroDaCerca(zona, resolvido))
        throw ErroDeEstado(u"Fora das pastas permitidas: "_s + resolvido);
    return resolvido;
}

QCoro::Task<> conferirCaminhoSemLinksNoServidor(Zona zona, QString caminho, Projeto projeto) {
    const auto cliente = clienteDe(zona, projeto);
    if (!cliente) throw ErroDeEstado(u"Sem conexão com o servidor."_s);
    if (co_await canal_sftp::passaPorLink(cliente, caminho))
        throw ErroDeEstado(u"Checkpoint bloqueado: caminho com link simbólico."_s);
}

namespace {

const QString kBuscaGrandeDemaisPorPastas =
    u"Parei depois de 2000 pastas — a busca era grande demais. Aponte um caminho mais fundo ou "
    u"um padrão mais estreito."_s;
const QString kBuscaGrandeDemaisPorTempo =
    u"Parei no tempo limite — a busca era grande demais. Aponte um caminho mais fundo ou um "
    u"padrão mais estreito."_s;
const QString kBuscaCortada = u"Parei nos primeiros 200 arquivos; pode haver mais."_s;

// The walk of a folder of this computer, on a worker and through the fence on `raiz`; the
// time limit ends it from here, on this clock.
QCoro::Task<ArquivosEncontrados> encontrarAqui(QString raiz, QString inicio, QRegularExpression expressao,
                                               bool porCaminho) {
    arquivos_locais::Busca busca;
    busca.expressao = expressao;
    busca.porCaminho = porCaminho;
    busca.maximoDePastas = kMaximoDePastas;
    busca.maximoDeAchados = kMaximoEncontrados;
    busca.parar = std::make_shared<std::atomic<bool>>(false);
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &prazo,
                     [parar = busca.parar] { parar->store(true); });
    prazo.iniciar(kTempoDaBuscaMs);
    auto andar = [raiz, inicio, busca] { return arquivos_locais::encontrar(raiz, inicio, busca); };
    const std::function<void(const nucleo::ForaDaCerca&)> recusa = [inicio](const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::ausente ||
            e.codigo() == nucleo::MotivoDaRecusa::naoEPasta ||
            e.codigo() == nucleo::MotivoDaRecusa::naoEArquivo)
            throw ErroDeEstado(u"Pasta não encontrada: "_s + inicio);
    };
    const arquivos_locais::Achados achados = co_await agir(inicio, std::move(andar), recusa);
    ArquivosEncontrados r;
    r.caminhos = achados.caminhos;
    if (achados.pastasDemais) r.aviso = kBuscaGrandeDemaisPorPastas;
    if (achados.tempoEsgotado) r.aviso = kBuscaGrandeDemaisPorTempo;
    if (r.caminhos.size() > kMaximoEncontrados ||
        (r.caminhos.size() == kMaximoEncontrados && achados.sobraram)) {
        r.caminhos = r.caminhos.mid(0, kMaximoEncontrados);
        r.aviso = kBuscaCortada;
    }
    co_return r;
}

} // namespace

QCoro::Task<ArquivosEncontrados> encontrar(Zona zona, QString padrao, std::optional<QString> pasta,
                                           std::optional<Projeto> projeto) {
    Projetos& registro = registroDoProcesso();
    const std::optional<Projeto> alvo = registro.resolverProjeto(zona, projeto);
    const bool comPasta = pasta && !pasta->trimmed().isEmpty();
    QString inicio;
    // The folder the walk here is fenced in.
    QString raizDaBusca;
    if (alvo) {
        inicio = confinar(zona, comPasta ? *pasta : alvo->caminho, alvo);
        raizDaBusca = alvo->caminho.trimmed();
    } else if (Permissoes::naCercaDaSinapse(zona)) {
        // A companion without a project searches its own folders only.
        const QString base = registro.pastaDeTrabalhoDe(zona, alvo);
        inicio = QDir::cleanPath(comPasta ? QDir(base).filePath(pasta->trimmed()) : base);
        raizDaBusca = base;
    } else {
        throw ErroDeEstado(u"Abra um projeto primeiro."_s);
    }
    const bool naRede = alvo && alvo->naRede();
    if (!naRede && !anfitriao().permissoes().dentroDaCerca(zona, inicio))
        throw ErroDeEstado(u"Fora das pastas permitidas: "_s + inicio);
    // The person sees where the search goes, not only what it looks for.
    const QString pedido = inicio + u" (encontrar "_s + padrao.trimmed() + u')';
    co_await anfitriao().permissoes().exigir(zona, Capacidade::arquivos, pedido);
    const auto rede = naRede ? PastaCompartilhada::de(alvo) : nullptr;
    if (naRede && !rede) throw ErroDeEstado(u"Sem ligação com o outro aparelho."_s);
    const auto cliente = alvo && alvo->remoto() ? co_await clienteDaLeitura(zona, alvo) : nullptr;

    // A pattern without "/" names files at any depth; one with "/" is a path pattern.
    QString limpo = padrao.trimmed();
    limpo.replace(u'\\', u'/');
    while (limpo.startsWith(u"./"_s))
        limpo.remove(0, 2);
    const bool porCaminho = limpo.contains(u'/');
    const QRegularExpression expressao(regexDeGlob(limpo), QRegularExpression::CaseInsensitiveOption);
    ArquivosEncontrados r;
    if (rede) {
        // The device walks its folder and applies its own limits; what comes back is held to
        // the same rules as here: the pattern, the ignored folders, inside the start folder.
        const QString expressaoNoAparelho =
            u"(?i)"_s + (porCaminho ? regexDeGlob(limpo) : u"(?:^|/)"_s + regexDeGlob(limpo).mid(1));
        const QList<ItemArquivo> achados = co_await rede->buscar(inicio, expressaoNoAparelho);
        const QString base = QDir::cleanPath(inicio) + u'/';
        for (const ItemArquivo& i : achados) {
            const QString caminhoDoItem = QDir::cleanPath(i.caminho);
            if (!caminhoDoItem.startsWith(base)) continue;
            const QString relativo = caminhoDoItem.mid(base.size());
            const QStringList partes = relativo.split(u'/');
            const bool ignorado = std::any_of(partes.begin(), partes.end() - 1,
                                              [&](const QString& parte) { return pastaIgnorada(parte); });
            if (!ignorado && !r.caminhos.contains(relativo) &&
                expressao.match(porCaminho ? relativo : partes.last()).hasMatch())
                r.caminhos << relativo;
        }
        r.caminhos.sort();
        if (achados.size() >= kMaximoEncontrados || r.caminhos.size() > kMaximoEncontrados) {
            r.caminhos = r.caminhos.mid(0, kMaximoEncontrados);
            r.aviso = u"Parei nos primeiros 200 arquivos; pode haver mais."_s;
        }
        co_return r;
    }
    if (!cliente) co_return co_await encontrarAqui(raizDaBusca, inicio, expressao, porCaminho);
    // Folders still to list, with their depth below the start folder.
    QList<std::pair<QString, int>> pilha{{inicio, 0}};
    int pastas = 0;
    const qint64 comeco = relogio::agoraMs();
    const auto confere = [&](const QString& relativo, const QString& nome) {
        if (expressao.match(porCaminho ? relativo : nome).hasMatch()) r.caminhos << relativo;
    };
    while (!pilha.isEmpty()) {
        if (++pastas > kMaximoDePastas) {
            r.aviso =
                u"Parei depois de 2000 pastas — a busca era grande demais. Aponte um caminho mais fundo ou "
                u"um padrão mais estreito."_s;
            break;
        }
        if (relogio::agoraMs() - comeco > kTempoDaBuscaMs) {
            r.aviso =
                u"Parei no tempo limite — a busca era grande demais. Aponte um caminho mais fundo ou um "
                u"padrão mais estreito."_s;
            break;
        }
        const auto [atual, profundidade] = pilha.takeLast();
        {
            // A server folder that cannot be listed is skipped; links are never entered.
            QList<canal_sftp::ItemRemoto> itens;
            try {
                itens = co_await canal_sftp::listar(cliente, atual);
            } catch (const ErroDeEstado& e) {
                // A lost connection is no empty folder: an empty answer would read as "no files".
                if (e.mensagem() == u"Sem conexão com o servidor.") throw;
                continue;
            }
            const QString prefixo = atual.endsWith(u'/') ? atual : atual + u'/';
            const QString base = inicio.endsWith(u'/') ? inicio : inicio + u'/';
            for (const auto& i : itens) {
                const QString caminhoDoItem = prefixo + i.nome;
                if (i.pasta && !i.link) {
                    if (profundidade < kProfundidadeSftp && !pastaIgnorada(i.nome))
                        pilha << std::pair{caminhoDoItem, profundidade + 1};
                    continue;
                }
                confere(caminhoDoItem.mid(base.size()), i.nome);
            }
        }
        if (r.caminhos.size() >= kMaximoEncontrados) break;
    }
    r.caminhos.sort();
    if (r.caminhos.size() > kMaximoEncontrados ||
        (r.caminhos.size() == kMaximoEncontrados && !pilha.isEmpty())) {
        r.caminhos = r.caminhos.mid(0, kMaximoEncontrados);
        r.aviso = u"Parei nos primeiros 200 arquivos; pode haver mais."_s;
    }
    co_return r;
}

} // namespace arquivos_do_projeto
