/*
 * Chooses how undo reaches a project's files and returns an access object whose coroutine lambdas
 * read, report the mode, write and remove. paraDesfazer settles local projects first, then a
 * paired device's folder, and leaves SSH to porSftp. The remote lambdas share ownership of the
 * folder or client, which therefore lives as long as they do. Their captures sit in the lambda
 * objects and not in the coroutine frames, so the access must outlive every task started from it.
 */
#include "core/checkpoints/acesso_do_projeto.h"

#include "core/base/erros.h"
#include "core/projetos/pasta_compartilhada.h"
#include "core/projetos/terminal_do_projeto.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace acesso_do_projeto {

AcessoAosArquivos paraDesfazer(AnfitriaoDoAcessoAosArquivos& anfitriao, const Zona& zona,
                               const std::optional<Projeto>& projeto) {
    // No project at all counts as local, so past this block `projeto` holds a value and can be
    // dereferenced.
    if (!projeto || (!projeto->remoto() && !projeto->naRede())) {
        AcessoAosArquivos acesso = AcessoAosArquivos::local(anfitriao, zona);
        acesso.projeto = projeto;
        return acesso;
    }
    AcessoAosArquivos acesso(anfitriao);
    acesso.zona = zona;
    acesso.projeto = projeto;
    if (projeto->naRede()) {
        const std::shared_ptr<PastaCompartilhada> rede = PastaCompartilhada::de(projeto);
        if (!rede) throw ErroDeEstado(idioma::t(u"Sem ligação com o outro aparelho. Nada foi restaurado."_s));
        // The device resolves links on its side and has no permission bits.
        acesso.ler = [rede](QString caminho) -> QCoro::Task<std::optional<QByteArray>> {
            std::optional<QByteArray> bytes;
            try {
                bytes = co_await rede->lerBytesSeExistir(caminho, Checkpoints::kLimiteDeBytes);
            } catch (const LimiteDeLeituraDaPasta&) {
                // The folder's own limit error becomes the checkpoint's, so a caller has one type
                // to catch for device and SFTP reads alike.
                throw LeituraDoCheckpointExcedida();
            }
            // The bytes received are measured too; a file of exactly kLimiteDeBytes passes.
            if (bytes && bytes->size() > Checkpoints::kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
            co_return bytes;
        };
        acesso.modo = [](QString) -> QCoro::Task<std::optional<int>> {
            throw ErroDeEstado(u"checkpoint_mode_unavailable"_s);
            // Never reached, but the co_return makes this lambda a coroutine: the error arrives
            // when the task is awaited, not at the call.
            co_return std::nullopt;
        };
        acesso.gravar = [rede](QString caminho, QByteArray bytes, std::optional<int> modo,
                               std::function<QCoro::Task<>()> antesDeTrocar) -> QCoro::Task<> {
            // Refused before the caller's check and before any byte is sent, so asking for a mode
            // leaves the file as it was.
            if (modo) throw ErroDeEstado(u"checkpoint_mode_unavailable"_s);
            // This check runs before the content is handed over, whereas the SFTP form runs it
            // between upload and replacement.
            if (antesDeTrocar) co_await antesDeTrocar();
            co_await rede->gravarBytes(caminho, bytes);
        };
        acesso.remover = [rede](QString caminho) -> QCoro::Task<> { co_await rede->remover(caminho); };
        return acesso;
    }
    std::shared_ptr<ClienteSsh> cliente = terminal_do_projeto::clienteConectado(*projeto);
    // Thrown while the access is being built, before a caller has any step to run.
    if (!cliente)
        throw ErroDeEstado(idioma::t(
            u"Sem conexão com o servidor deste projeto. Conecte o terminal dele para desfazer o que o turno "
            u"mudou lá; nada foi restaurado."_s));
    return porSftp(anfitriao, zona, *projeto, std::move(cliente));
}

AcessoAosArquivos porSftp(AnfitriaoDoAcessoAosArquivos& anfitriao, const Zona& zona, const Projeto& projeto,
                          std::shared_ptr<ClienteSsh> cliente) {
    AcessoAosArquivos acesso(anfitriao);
    acesso.zona = zona;
    acesso.projeto = projeto;
    // Callers run this before touching a path; the device form above leaves it unset. Each lambda
    // here tests `cliente` itself, so a null client fails at the step and not when the access is
    // built.
    acesso.semLinks = [cliente](QString caminho) -> QCoro::Task<> {
        if (!cliente) throw ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        if (co_await canal_sftp::passaPorLink(cliente, caminho))
            throw ErroDeEstado(idioma::t(u"Checkpoint bloqueado: caminho com link simbólico."_s));
    };
    acesso.ler = [cliente](QString caminho) -> QCoro::Task<std::optional<QByteArray>> {
        if (!cliente) throw ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        // One byte more than the limit tells a larger file without trusting its reported size.
        const std::optional<QByteArray> bytes =
            co_await canal_sftp::ler(cliente, caminho, Checkpoints::kLimiteDeBytes + 1);
        // A result of kLimiteDeBytes + 1 bytes means the file is larger than allowed, and the cut
        // content is never returned.
        if (bytes && bytes->size() > Checkpoints::kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
        co_return bytes;
    };
    acesso.modo = [cliente](QString caminho) -> QCoro::Task<std::optional<int>> {
        if (!cliente) throw ErroDeEstado(u"executor_unavailable"_s);
        const auto a = co_await canal_sftp::atributos(cliente, caminho);
        // Absent attributes and attributes without a mode both give none, so the mode alone does
        // not tell whether the file exists.
        co_return a ? a->modo : std::nullopt;
    };
    acesso.gravar = [cliente](QString caminho, QByteArray bytes, std::optional<int> modo,
                              std::function<QCoro::Task<>()> antesDeTrocar) -> QCoro::Task<> {
        if (!cliente) throw ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        // The check runs once the new bytes are on the server, right before they take the
        // target's place: a change made to the target meanwhile is never written over.
        canal_sftp::OpcoesDeGravacaoSftp opcoes;
        opcoes.modo = modo;
        opcoes.marca = u"lumora-restore"_s;
        opcoes.antesDeTrocar = std::move(antesDeTrocar);
        co_await canal_sftp::gravarConferindo(cliente, caminho, bytes, std::move(opcoes));
    };
    acesso.remover = [cliente](QString caminho) -> QCoro::Task<> {
        if (!cliente) throw ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        co_await canal_sftp::remover(cliente, caminho);
    };
    return acesso;
}

} // namespace acesso_do_projeto
