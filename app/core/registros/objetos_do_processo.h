#pragma once

// The process objects most wings work with, each as the root has it at the moment of the call:
// the settings store, the local database, the permission doors, the project registry, the local
// log and the desktop notices. One port
// each, shared by every host that needs it; the root answers them once. A test's reset remakes
// the store, the database and the permissions, so a caller asks again at each use and never keeps
// the reference.
// Hosts derive from these virtually: the root's one object answers many hosts, each port once.

class Db;
class LogLocal;
class Notificacoes;
class Permissoes;
class Projetos;
class Store;

class StoreDoProcesso {
public:
    virtual ~StoreDoProcesso() = default;
    virtual Store& store() = 0;
};

class DbDoProcesso {
public:
    virtual ~DbDoProcesso() = default;
    virtual Db& db() = 0;
};

class PermissoesDoProcesso {
public:
    virtual ~PermissoesDoProcesso() = default;
    virtual Permissoes& permissoes() = 0;
};

class ProjetosDoProcesso {
public:
    virtual ~ProjetosDoProcesso() = default;
    virtual Projetos& projetos() = 0;
};

class LogDoProcesso {
public:
    virtual ~LogDoProcesso() = default;
    virtual LogLocal& log() = 0;
};

class NotificacoesDoProcesso {
public:
    virtual ~NotificacoesDoProcesso() = default;
    virtual Notificacoes& notificacoes() = 0;
};
