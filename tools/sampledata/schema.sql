-- Schema of the encyclopedia database (plain form, before the viewer enciphers it).
-- Column names are those the programs' SQL uses; SQLite matches them without regard to case.

CREATE TABLE dtReferences (
  REFID INTEGER PRIMARY KEY,
  RefTitle TEXT NOT NULL,
  REFAccessName TEXT NOT NULL,
  OrderNumber INTEGER NOT NULL
);

CREATE TABLE dtContentIndex (
  ID INTEGER PRIMARY KEY,
  ParentID INTEGER NOT NULL,
  REFID INTEGER NOT NULL,
  NodeTitle TEXT NOT NULL,
  StartSerial INTEGER NOT NULL,
  EndSerial INTEGER NOT NULL
);

CREATE TABLE dtText (
  TextNumber INTEGER PRIMARY KEY,
  REFID INTEGER NOT NULL,
  IsHadith INTEGER NOT NULL,
  ContentNodeID INTEGER NOT NULL,
  CNOrderNumber INTEGER NOT NULL,
  CachedHNUM INTEGER NOT NULL,
  next INTEGER NOT NULL,
  prev INTEGER NOT NULL,
  isQodsi INTEGER NOT NULL
);
CREATE INDEX ixTextNode ON dtText (ContentNodeID, CNOrderNumber);
CREATE INDEX ixTextNumber ON dtText (REFID, CachedHNUM);

-- The five marked-up word strings of every text; never empty.
CREATE TABLE dtXmlText (
  TextNumber INTEGER PRIMARY KEY,
  tokenizedWords TEXT NOT NULL,
  headWords TEXT NOT NULL,
  clearedText TEXT NOT NULL,
  ctHeadWords TEXT NOT NULL,
  subtokens TEXT NOT NULL
);

-- No TextNumber column here: the catalogue's entity statement relies on the
-- name resolving to the outer dtRelations row.
CREATE TABLE dtIndices (
  IndexID INTEGER PRIMARY KEY,
  IndexName TEXT NOT NULL UNIQUE
);

CREATE TABLE dtRelations (
  TextNumber INTEGER NOT NULL,
  IndexID INTEGER NOT NULL,
  EntityID INTEGER NOT NULL,
  RangeStart INTEGER NOT NULL,
  RangeEnd INTEGER NOT NULL
);
CREATE INDEX ixRelationsIndex ON dtRelations (IndexID, EntityID);
CREATE INDEX ixRelationsText ON dtRelations (TextNumber);

CREATE TABLE dtPersons (
  PersonID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);

CREATE TABLE dtSanadChains (
  ChainID INTEGER PRIMARY KEY
);

CREATE TABLE dtSanadChainEntries (
  ChainID INTEGER NOT NULL,
  PersonID INTEGER NOT NULL,
  OrderN INTEGER NOT NULL
);
CREATE INDEX ixChainEntries ON dtSanadChainEntries (ChainID, OrderN);

CREATE TABLE dtSanadChainRel (
  ChainID INTEGER NOT NULL,
  TextNumber INTEGER NOT NULL,
  OrderNumber INTEGER NOT NULL
);
CREATE INDEX ixChainRel ON dtSanadChainRel (TextNumber, OrderNumber);

CREATE TABLE dtVerses (
  VerseID INTEGER PRIMARY KEY,
  SouraNum INTEGER NOT NULL,
  VerseText TEXT NOT NULL
);

CREATE TABLE dtGarhGrade (
  GradeID INTEGER PRIMARY KEY,
  GradeStatement TEXT NOT NULL
);

CREATE TABLE dtGarh (
  GarhID INTEGER PRIMARY KEY,
  GradeID INTEGER NOT NULL,
  JudgerID INTEGER NOT NULL,
  RawyID INTEGER NOT NULL
);

CREATE TABLE dtStrangeWords2 (
  WordID INTEGER PRIMARY KEY,
  WordText TEXT NOT NULL,
  Root TEXT NOT NULL,
  Meaning TEXT NOT NULL,
  Source TEXT NOT NULL
);

CREATE TABLE dtPlaces2 (
  PlaceID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);
CREATE TABLE dtPlacesForms (
  PlaceID INTEGER NOT NULL,
  PlaceForm TEXT NOT NULL
);

CREATE TABLE dtDates2 (
  DateID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);
CREATE TABLE dtDatesForms (
  DateID INTEGER NOT NULL,
  DateForm TEXT NOT NULL
);

CREATE TABLE dtCommunities2 (
  CommID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);
CREATE TABLE dtCommunitiesForms (
  CommID INTEGER NOT NULL,
  CommForm TEXT NOT NULL
);

CREATE TABLE dtMatenNames (
  MatenNameID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);
CREATE TABLE dtMatenNamesForms (
  MatenNameID INTEGER NOT NULL,
  MatenNameForm TEXT NOT NULL
);

CREATE TABLE dtPoetText (
  PoetTextID INTEGER PRIMARY KEY,
  PoetText TEXT NOT NULL,
  Bahr TEXT NOT NULL,
  Rhyme TEXT NOT NULL
);
CREATE TABLE dtPoetTextPos (
  PoetTextID INTEGER NOT NULL,
  TextNumber INTEGER NOT NULL,
  PoetName TEXT NOT NULL
);

CREATE TABLE dtFamous (
  TextNumber INTEGER PRIMARY KEY,
  Subject TEXT NOT NULL
);

CREATE TABLE dtMarginalia (
  TextNumber INTEGER NOT NULL,
  MarginaliaText TEXT NOT NULL,
  OrderNumber INTEGER NOT NULL
);
CREATE INDEX ixMarginalia ON dtMarginalia (TextNumber, OrderNumber);

CREATE TABLE dtManuscriptsInfo (
  RefID INTEGER NOT NULL,
  OrderNumber INTEGER NOT NULL,
  Name TEXT NOT NULL,
  Title TEXT NOT NULL,
  Info TEXT NOT NULL
);

CREATE TABLE dtConnectionIndex (
  IndexID INTEGER PRIMARY KEY,
  Title TEXT NOT NULL,
  IndexName TEXT NOT NULL
);

CREATE TABLE dtConnections (
  connOrder INTEGER PRIMARY KEY,
  IndexID INTEGER NOT NULL,
  ConnID TEXT NOT NULL,
  isAttached INTEGER NOT NULL,
  attachmentNumber INTEGER NOT NULL,
  TextNumber INTEGER NOT NULL
);
CREATE INDEX ixConnectionsText ON dtConnections (TextNumber);

CREATE TABLE dtProperties (
  name TEXT NOT NULL,
  value TEXT
);

-- Saved searches; the viewer writes them, the installed database starts empty.
CREATE TABLE dtSearchResults (
  ID TEXT PRIMARY KEY,
  Name TEXT NOT NULL,
  DomainType INTEGER NOT NULL,
  DomainID TEXT NOT NULL,
  DomainData BLOB,
  SearchParameters TEXT NOT NULL,
  IsVisible INTEGER NOT NULL,
  RefCount INTEGER NOT NULL
);
