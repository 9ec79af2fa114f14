#pragma once

// The files of a network-folder project as this computer reaches them: a folder another device
// of the person shares, spoken to by the network-folder wing (core/pasta_rede), which sits above
// the projects wing. The project files ask through this interface; the network-folder wing
// installs where a project's shared folder comes from once at start-up
// (PastasEmRede::ligarAosProjetos). Before that no project has a shared folder.
//
// Refusals come as `ErroDePasta` with a sentence for the person; a missing file's begins
// with "Não achei esse arquivo".

#include "core/base/erros.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/projeto.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A refusal of the sharing device, or a failure of the link to it; `mensagem()` is for the person.
class ErroDePasta : public ErroDeEstado {
public:
    using ErroDeEstado::ErroDeEstado;
};

// A limited read whose file is larger than its limit: nothing of it was kept.
class LimiteDeLeituraDaPasta : public std::runtime_error {
public:
    LimiteDeLeituraDaPasta() : std::runtime_error("limite de leitura da pasta") {}
};

class PastaCompartilhada {
public:
    virtual ~PastaCompartilhada() = default;

    // The folder's direct entries as the device lists them.
    virtual QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> listar(QString pasta) = 0;
    // At most the first `quantos` bytes: the rest of a longer file is never read.
    virtual QCoro::Task<QByteArray> lerInicio(QString caminho, qint64 quantos, qint64 prazoMs = 20'000) = 0;
    // The whole file, none when it does not exist; with `maxBytes` a larger file raises
    // LimiteDeLeituraDaPasta.
    virtual QCoro::Task<std::optional<QByteArray>> lerBytesSeExistir(QString caminho,
                                                                     std::optional<qint64> maxBytes) = 0;
    // Written whole or not at all; a device that reports another byte count than sent fails.
    virtual QCoro::Task<> gravarBytes(QString caminho, QByteArray bytes) = 0;
    virtual QCoro::Task<bool> existe(QString caminho) = 0;
    // Files below `pasta` whose path relative to it the expression finds (at most 200, size 0).
    virtual QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> buscar(QString pasta, QString expressao) = 0;
    virtual QCoro::Task<> mover(QString de, QString para) = 0;
    virtual QCoro::Task<> criarPasta(QString caminho) = 0;
    virtual QCoro::Task<> criarArquivo(QString caminho) = 0;
    // A folder is never removed.
    virtual QCoro::Task<> remover(QString caminho) = 0;

    // A missing file's refusal.
    static bool ehArquivoAusente(const ErroDePasta& e);

    // The shared folder of a project: none for no project, one that is not a network folder, one
    // not paired, or while no source is installed.
    static std::shared_ptr<PastaCompartilhada> de(const std::optional<Projeto>& projeto);
    using Fonte = std::function<std::shared_ptr<PastaCompartilhada>(const std::optional<Projeto>&)>;
    // Replaces the source and gives back the one it replaced.
    static Fonte instalarFonte(Fonte fonte);
};
